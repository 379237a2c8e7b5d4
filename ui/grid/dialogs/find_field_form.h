#pragma once

#include <QDialog>
#include <QPointer>
#include <QTableView>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TfrmFindField;
}

namespace tarn {

// The column finder of the data grid: lists the visible columns whose caption holds the text
// typed at the top (any letter case) and brings the chosen one into view. The grid has one
// band and shows no band captions, so the columns stand at the top level. The grid is not
// owned. Modal; owned by its caller; GUI thread only.
class TfrmFindField final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmFindField)

public:
    explicit TfrmFindField(QTableView *grid, QWidget *parent = nullptr);
    ~TfrmFindField() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FillTree();
    // The selected column scrolled into view and made current (unless the grid picks whole
    // rows); the finder closes. Nothing without a selection.
    void ChooseColumn();

    std::unique_ptr<Ui::TfrmFindField> ui;
    QPointer<QTableView> m_grid; // not owned
};

// Shows the column finder of grid modally.
void ShowColumnFinder(QTableView *grid);

} // namespace tarn
