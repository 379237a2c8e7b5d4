/*
 * Implements the document code's widget interface with real Qt widgets and dialogs. The embedding
 * methods obtain a pane, from the preview hooks or built here, and pass it to one shared helper
 * that puts it into the caller's control and leaves it to Qt's parent ownership. The asking
 * methods run a modal dialog and return no value when the user cancels. RegisterDocumentWidgets
 * installs the implementation, so it has to run before document code asks for these widgets.
 */
#include "document_widgets.h"

#include "manager/doc_body_offer_pane.h"

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_widgets.h>
#include <documents/services/preview_services.h>
#include <foundation/core/program_dir.h>
#include <ui/dialogs/transformation_dialog.h>

#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

class TDocWidgets final : public IDocWidgets
{
public:
    void ClearPreview(QWidget &box) override
    {
        // takeWidget hands ownership back to the caller, hence the delete; with nothing embedded
        // it returns null and the delete does nothing. Deleting an HTML pane also triggers the
        // removal of its files. A box that is not a scroll area is left as it is.
        if (auto *area = qobject_cast<QScrollArea *>(&box))
            delete area->takeWidget();
    }

    void EmbedHtmlPreview(QWidget &control, const QString &file,
                          const QString &styleSheet) override
    {
        const TPreviewPaneServices &panes = PreviewPaneServices();
        // The hook may be unset; the control then stays unchanged, and the file is not removed,
        // since that is tied to the pane's destruction.
        if (!panes.CreateHTMLPreviewPane)
            return;
        QWidget *pane = panes.CreateHTMLPreviewPane(file, styleSheet).release();
        // The pane owns the letter it shows: the file and its signature go with it.
        QObject::connect(pane, &QObject::destroyed, [file] {
            // Runs from the QObject destructor, when the pane's own classes are already torn down,
            // and long after this method has returned. That is why the file name is captured by
            // value.
            QFile::remove(ChangeFileExt(file, SignFileExt()));
            QFile::remove(file);
        });
        embed(control, pane);
    }

    void EmbedBodyOffer(QWidget &control, const QString &file,
                        std::function<void()> handOver) override
    {
        // Created without a parent; embed gives it one.
        embed(control, new TDocBodyOfferPane(file, std::move(handOver), nullptr));
    }

    std::optional<QString> AskSignTextFile(const QString &folder,
                                           const QString &suggestedName) override
    {
        QFileDialog dialog(nullptr, QString(), folder,
                           u"Текстовые файлы (*.txt);;Все файлы (*.*)"_s);
        dialog.setObjectName(u"OrderSignSaveDialog"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.selectFile(suggestedName);
        // The empty check protects constFirst, which must not be called on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<std::pair<QString, int>> AskTransformation(const QString &docType) override
    {
        QString file;
        int transformId = -1;
        // The file and the id count only when the dialog reports a choice.
        if (!ChooseTransformation(docType, file, transformId))
            return std::nullopt;
        return std::pair(file, transformId);
    }

    void EmbedReportPreview(QWidget &control, const QString &reportFile, const QString &title,
                            const QString &warning) override
    {
        const TPreviewPaneServices &panes = PreviewPaneServices();
        if (panes.CreateReportPreview)
            embed(control, panes.CreateReportPreview(reportFile, title, warning).release());
    }

    std::optional<QString> AskSaveFile(const QString &folder, const QString &suggestedName,
                                       const QStringList &filters, const QString &defaultSuffix,
                                       int *filterIndex) override
    {
        // QFileDialog separates filters with two semicolons, so each list entry becomes one choice
        // in the box.
        QFileDialog dialog(nullptr, QString(), folder, filters.join(u";;"_s));
        dialog.setObjectName(u"DocSaveDialog"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDefaultSuffix(defaultSuffix);
        if (!suggestedName.isEmpty())
            dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // Gives the position of the chosen filter in the caller's list, or -1 if its text is not
        // found there. It is written only after acceptance, so on cancel the caller's variable
        // keeps its value.
        if (filterIndex)
            *filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QString> AskFolder(const QString &caption, const QString &folder) override
    {
        QFileDialog dialog(nullptr, caption, folder);
        dialog.setObjectName(u"DocFolderDialog"_s);
        dialog.setFileMode(QFileDialog::Directory);
        // Qt honours this option only in Directory mode, set just above.
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

private:
    // Puts view into control: as the scroll area's widget, or filling the control's layout.
    static void embed(QWidget &control, QWidget *view)
    {
        // setWidget deletes the view shown before and takes ownership of the new one, so a scroll
        // area holds one preview at a time. Being resizable, it stretches the view to the visible
        // area.
        if (auto *box = qobject_cast<QScrollArea *>(&control)) {
            box->setWidgetResizable(true);
            box->setWidget(view);
            return;
        }
        QLayout *layout = control.layout();
        if (!layout) {
            // Constructing the layout with the control installs it there, so a later call finds
            // and reuses it. Margins are cleared only on a layout made here.
            layout = new QVBoxLayout(&control);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        // Reparents the view to the control and adds it after whatever the layout already holds.
        layout->addWidget(view);
    }
};

} // namespace

void RegisterDocumentWidgets()
{
    SetDocWidgets(std::make_unique<TDocWidgets>());
}

} // namespace tarn
