#include "grid_excel_export.h"

#include "grid_export.h"

#include <foundation/system/file_utils.h>
#include <ui/dialogs/file_dialogs.h>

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
    if (const QString name = FileNameOfTitle(proposedName); !name.isEmpty())
        dialog.selectFile(name + u".xlsx"_s);
    if (!dialog.Execute())
        return std::nullopt;
    return dialog.FileName();
}

} // namespace tarn
