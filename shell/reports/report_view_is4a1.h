#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TfrmReportViewIS4A1;
}

namespace tarn {

class TDbfDataSet;
class TGroupedGrid;

// The holdings of trust managers ("IS4A1"): the rows of "GHKH_REPORT.dbf" grouped by issue in
// the upper grid, the totals per issue of "GHKH_REPORT_AGR.dbf" in the lower one. A missing or
// unreadable table leaves its grid empty. Either grid goes to a spreadsheet under its title.
// GUI thread.
class TfrmReportViewIS4A1 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReportViewIS4A1(const QString &folder, QWidget *parent = nullptr);
    ~TfrmReportViewIS4A1() override;

    TGroupedGrid &grdReportView() const { return *m_upper; }
    TGroupedGrid &grdReportAgrView() const { return *m_lower; }
    // The export of the menu item: "miGrid1" the upper grid under the window's caption, any
    // other the lower one under the label's text.
    void ExportGrid(const QString &itemName, const QString &fileName) const;

private:
    void miGrid1Click(const QString &itemName);
    void viewReport();

    std::unique_ptr<Ui::TfrmReportViewIS4A1> ui;
    QString m_folder;
    TGroupedGrid *m_upper;
    TGroupedGrid *m_lower;
    std::unique_ptr<TDbfDataSet> m_holdings;
    std::unique_ptr<TDbfDataSet> m_totals;
};

// Shows the package in folder modally; docId is not needed.
void ShowReportViewIS4A1(int docId, const QString &folder);

// The spreadsheet of a report grid: its shown columns, every row of the dataset, title in A1.
void WriteReportGridSpreadsheet(const TGroupedGrid &grid, const TDbfDataSet *rows,
                                const QString &fileName, const QString &title);

} // namespace tarn
