#include "grid_excel_export.h"

#include "grid_export.h"

#include <foundation/services/message_service.h>
#include <foundation/system/desktop_hand_over.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <ui/dialogs/file_dialogs.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TdxDBGridExportExcelReport::TdxDBGridExportExcelReport(const TFiltereddxDBGrid &grid)
    : m_grid(grid)
{}

void TdxDBGridExportExcelReport::Execute() const
{
    WriteGridSpreadsheet(m_grid, FileName, Title);
}

void ExportGridToExcel(const TFiltereddxDBGrid &grid, const QString &fileName, const QString &title)
{
    TdxDBGridExportExcelReport report(grid);
    report.FileName = fileName;
    report.Title = title;
    report.Execute();
}

// The file is Office Open XML: offered and named ".xlsx", because such a file under an ".xls"
// name makes spreadsheet programs warn that its content does not match its name.
std::optional<QString> AskExcelFileName(QWidget *parent, const QString &proposedName)
{
    TabSaveDialog dialog(parent);
    dialog.setNameFilters({u"Файлы Excel(*.xlsx)"_s, u"Все файлы (*.*)"_s});
    dialog.setDefaultSuffix(u"xlsx"_s);
    dialog.SetFolderKind(TUserFolder::Spreadsheets);
    if (const QString name = FileNameOfTitle(proposedName); !name.isEmpty())
        dialog.selectFile(name + u".xlsx"_s);
    if (!dialog.Execute())
        return std::nullopt;
    return dialog.FileName();
}

// The export copied where the clerk says, replacing what is there.
static void geSaveExportAs(QWidget *parent, const QString &path)
{
    const std::optional<QString> target =
        AskExcelFileName(parent, QFileInfo(path).completeBaseName());
    if (!target || QFileInfo(*target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return;
    if (!DeleteFileIfExists(*target) || !QFile::copy(path, *target))
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(*target));
    NarrowToOwnerOnly(*target);
}

void HandGridExportToDesktop(QWidget *parent, const QString &path)
{
    const QPointer<QWidget> owner(parent);
    const auto notTaken = [owner, path](const QString &) {
        // The desktop answers after the button's handler: a failure is said here.
        try {
            geSaveExportAs(owner, path);
        } catch (const Exception &error) {
            ShowWarning(error.Message());
        }
    };
    if (!HandFileToDesktop(path, notTaken))
        geSaveExportAs(parent, path);
}

} // namespace tarn
