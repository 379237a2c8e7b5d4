#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TfrmFindField;
}

namespace tarn {

class TFiltereddxDBGrid;

// The column finder of the data grid: lists the visible columns under their captions, as the
// grid's header shows them, those whose caption holds the text typed at the top (any letter
// case), and brings the chosen one into view. The grid has one band and shows no band
// captions, so the columns stand at the top level; a column without a caption (a picture's)
// is not listed. The grid is not owned. Modal; owned by its caller; GUI thread only.
class TfrmFindField final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmFindField)

public:
    explicit TfrmFindField(TFiltereddxDBGrid *grid, QWidget *parent = nullptr);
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
    QPointer<TFiltereddxDBGrid> m_grid; // not owned
};

// Shows the column finder of grid modally.
void ShowColumnFinder(TFiltereddxDBGrid *grid);

} // namespace tarn
