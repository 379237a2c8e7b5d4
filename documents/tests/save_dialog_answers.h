// The document widgets' questions answered as a test says: the save dialogs, the folder and
// the transform with the file it names, no file meaning the user cancelled.

#pragma once

#include <documents/manager/doc_widgets.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tarn::test {

class TSaveDialogAnswers final : public IDocWidgets
{
public:
    QString file;
    QStringList offeredFilters;
    QString offeredFolder;
    QString offeredName;
    void ClearPreview(QWidget &) override {}
    void EmbedHtmlPreview(QWidget &, const QString &, const QString &) override {}
    void EmbedBodyOffer(QWidget &, const QString &, std::function<void()>) override {}
    std::optional<QString> AskSignTextFile(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void EmbedReportPreview(QWidget &, const QString &, const QString &, const QString &) override
    {
    }
    std::optional<QString> AskSaveFile(const QString &folder, const QString &name,
                                       const QStringList &filters, const QString &,
                                       int *filterIndex) override
    {
        offeredFolder = folder;
        offeredName = name;
        offeredFilters = filters;
        if (filterIndex)
            *filterIndex = 0;
        return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
    }
    std::optional<QString> AskFolder(const QString &, const QString &) override
    {
        return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
    }
    // The transform chosen with file; the document type asked about is kept.
    int transformId = -1;
    QString transformDocType;
    std::optional<std::pair<QString, int>> AskTransformation(const QString &docType) override
    {
        transformDocType = docType;
        if (file.isEmpty())
            return std::nullopt;
        return std::pair(file, transformId);
    }
};

} // namespace tarn::test
