#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace tarn {

// What the document manager needs of widgets. The manager decides what a document shows and
// what to ask; the document widgets (documents/widgets, installed by RegisterDocumentWidgets)
// make and place the widgets and ask the user, since the manager's library links none. GUI
// thread.
class IDocWidgets
{
public:
    virtual ~IDocWidgets() = default;
    // Deletes what the preview box (a scroll area) shows.
    virtual void ClearPreview(QWidget &box) = 0;
    // Shows the HTML body file with its style sheet in control: as a scroll area's widget, or
    // filling the control's layout. Nothing when the shell has no HTML preview.
    virtual void EmbedHtmlPreview(QWidget &control, const QString &file,
                                  const QString &styleSheet) = 0;
    // Puts into control, the same way, the report file's preview without frame. Nothing when
    // the shell has no report preview.
    virtual void EmbedReportPreview(QWidget &control, const QString &reportFile,
                                    const QString &title, const QString &warning) = 0;
    // Asks for a file to save into: the dialog starts in folder with suggestedName, offers
    // filters ("XML файлы (*.xml)" ...) and adds defaultSuffix to a name without one; none
    // when the user cancelled. filterIndex tells which filter was chosen.
    virtual std::optional<QString> AskSaveFile(const QString &folder, const QString &suggestedName,
                                               const QStringList &filters,
                                               const QString &defaultSuffix,
                                               int *filterIndex) = 0;
    // Asks for a folder (caption) starting in folder; none when cancelled.
    virtual std::optional<QString> AskFolder(const QString &caption, const QString &folder) = 0;
    // Puts into control, the same way, the pane that names the body file and offers to open
    // it; its button calls handOver.
    virtual void EmbedBodyOffer(QWidget &control, const QString &file,
                                std::function<void()> handOver) = 0;
    // Asks where to save the order's text to sign, starting in folder with suggestedName; none
    // when the user cancelled.
    virtual std::optional<QString> AskSignTextFile(const QString &folder,
                                                   const QString &suggestedName) = 0;
    // Asks how a document of docType (its type name) is saved: the file and the stored
    // transform (-1 for none), through "Сохранить, используя преобразование", or only the save
    // dialog when the type has no transforms; none when the user cancelled.
    virtual std::optional<std::pair<QString, int>> AskTransformation(const QString &docType) = 0;
};

// Installs widgets and hands back the previous ones (null for the refusing ones).
std::unique_ptr<IDocWidgets> SetDocWidgets(std::unique_ptr<IDocWidgets> widgets);
// The installed widgets; without them, ones whose every call throws Exception
// "Окна документов не подключены" and shows nothing.
IDocWidgets &DocWidgets();

} // namespace tarn
