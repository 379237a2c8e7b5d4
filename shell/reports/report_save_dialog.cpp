/*
 * Asks where a report view should save its file and offers a name made from the view's title.
 */
#include "report_save_dialog.h"

#include <foundation/system/file_utils.h>
#include <ui/dialogs/file_dialogs.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString AskReportSaveName(QWidget *parent, const QString &filter, const QString &extension,
                          const QString &proposedName)
{
    TabSaveDialog dialog(parent);
    dialog.setNameFilters({filter, u"Все файлы (*.*)"_s});
    dialog.setDefaultSuffix(extension);
    // A title that leaves no usable file name gives no proposal, rather than a bare ".xlsx".
    if (const QString name = FileNameOfTitle(proposedName); !name.isEmpty())
        dialog.selectFile(name + u'.' + extension);
    dialog.setFileMode(QFileDialog::AnyFile);
    return dialog.Execute() ? dialog.FileName() : QString();
}

} // namespace tarn
