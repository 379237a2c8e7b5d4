#include "report_save_dialog.h"

#include <ui/dialogs/file_dialogs.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString AskReportSaveName(QWidget *parent, const QString &filter, const QString &extension)
{
    TabSaveDialog dialog(parent);
    dialog.setNameFilters({filter, u"Все файлы (*.*)"_s});
    dialog.setDefaultSuffix(extension);
    dialog.setFileMode(QFileDialog::AnyFile);
    return dialog.Execute() ? dialog.FileName() : QString();
}

} // namespace tarn
