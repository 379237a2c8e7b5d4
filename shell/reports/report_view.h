#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QMenu;

namespace Ui {
class TfrmReportView;
}

namespace tarn {

class TDbfDataSet;
class TGroupedGrid;

// The kinds of received report the view shows, by the report's output form.
enum class TReportViewKind { Holdings = 0, Operations = 1, SessionTransfers = 2 };

// A colour as the layout file keeps it, $BBGGRR; pure white is kept as $FFFFFE.
int ReportColorToTColor(const QColor &color);
QColor ReportColorFromTColor(int value);

// A received report package ("IS401" holdings, "IS411" operations, "MS140" transfers of a
// trading session) shown as a grouped grid (the holdings with the sums of each security when
// grouped by one of its columns), the operations' rows coloured by direction, exported to a
// spreadsheet or (transfers) to a dBASE table. The package's tables are copied into a private
// folder of the window, where the working table "rep.dbf" is built; the folder goes with the
// window. Transfers gather the other stored "MS140" packages of the same participant, maker
// and day when the check box asks for it. Grouping, sorting, column widths, the colours and the
// window's place are kept in the layout file's section "TfrmReportView<kind>". GUI thread.
class TfrmReportView : public QDialog
{
    Q_OBJECT

public:
    TfrmReportView(int docId, const QString &folder, QWidget *parent = nullptr);
    ~TfrmReportView() override;

    // Builds the working table for kind and lays the window out; the caller then shows it.
    // Throws what reading the package or the database throws.
    void Prepare(TReportViewKind kind);

    TGroupedGrid &Grid() const { return *m_grid; }
    TDbfDataSet *ReportTable() const { return m_table.get(); }
    QString WorkFolder() const { return m_work.path(); }
    TReportViewKind Kind() const { return m_kind; }
    QColor ColorPositive() const { return m_colorPositive; }
    QColor ColorNegative() const { return m_colorNegative; }
    QColor ColorRest() const { return m_colorRest; }
    // The colour item's choice (0 positive, 1 negative, 2 rest); the grid is redrawn.
    void SetColor(int item, const QColor &color);
    void SetAllReportsForDay(bool all);
    bool AllReportsForDay() const;

    // The buttons' work without their file dialogs.
    void ExportToExcel(const QString &fileName) const;
    void ExportToDbf(const QString &fileName) const;
    // Back to the kind's grouping, sorting and colours; with ask only after "Yes".
    void SetDefaults(bool ask);
    // Writes the layout section (also done when the window closes).
    void SaveLayout() const;

    // The packages of kind 2 read from the database into the working table.
    void FillMS140();
    // The print form of the stored package with the report number, in the report preview;
    // a number that is not a whole number is refused.
    void ShowMS140Report(const QString &reportId);

protected:
    void done(int result) override;

private:
    void setupColumns();
    void applySums();
    void restoreLayout();
    void openWorkTable();
    void reload();
    QColor rowColor(const class TDataSet &row) const;
    QString layoutSection() const;
    void viewReport();
    void chooseColor(int item);
    void updateColorIcons();

    std::unique_ptr<Ui::TfrmReportView> ui;
    QMenu *m_colorsMenu;
    TGroupedGrid *m_grid;
    int m_docId;
    QString m_packageFolder;
    QTemporaryDir m_work;
    std::unique_ptr<TDbfDataSet> m_table;
    TReportViewKind m_kind = TReportViewKind::Holdings;
    QColor m_colorPositive;
    QColor m_colorNegative;
    QColor m_colorRest;
    QString m_personCode;
    QString m_makerCode;
    QDate m_regDate;
    bool m_layoutSaved = false;
};

// Shows the package in folder as a report of kind modally (the report document docId).
void ShowReportView(int docId, const QString &folder, int kind);

} // namespace tarn
