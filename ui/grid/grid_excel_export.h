#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tarn {

class TFiltereddxDBGrid;

// A grid's spreadsheet export with a title line: the title in A1, the grid's captions and rows
// from the second row on. Set the file name and the title, then Execute. GUI thread (it reads
// the grid's columns); the grid is not owned and must outlive the call.
class TdxDBGridExportExcelReport final
{
public:
    explicit TdxDBGridExportExcelReport(const TFiltereddxDBGrid &grid);

    QString FileName;
    QString Title;

    // Writes the file, replacing one of the same name. Throws EFileError naming the file.
    void Execute() const;

private:
    const TFiltereddxDBGrid &m_grid;
};

// Every export button's call: all rows of grid with title above them into fileName (.xlsx).
// Throws EFileError naming the file when it cannot be written.
void ExportGridToExcel(const TFiltereddxDBGrid &grid, const QString &fileName,
                       const QString &title);

// The save dialog of the export buttons: spreadsheet files (*.xlsx) or all files, ".xlsx" added
// to a name typed without an extension, a question before replacing a file; proposedName (the
// list's title, made a plain file name) offered. The chosen file, or nullopt when the user
// cancelled. Modal; GUI thread.
std::optional<QString> AskExcelFileName(QWidget *parent, const QString &proposedName);

// A written export (path, a file of the session's temporary folder) handed to the desktop's
// spreadsheet program. When no program takes it, or the hand-over cannot start, the clerk is
// offered the save dialog (AskExcelFileName, the file's name proposed) and the file is copied
// where he says, his alone; a failure of that copy is said in a warning. parent may be gone by
// the time the desktop answers. GUI thread.
void HandGridExportToDesktop(QWidget *parent, const QString &path);

} // namespace tarn
