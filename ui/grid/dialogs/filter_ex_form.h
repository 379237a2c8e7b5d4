#pragma once

#include <ui/forms/base_dialog.h>

#include <foundation/data/user_expression.h>

#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;

namespace Ui {
class TFilterExForm;
}

namespace tarn {

class TFiltereddxDBGrid;

// The all-filters dialog of the data grid: an edit for the expression of every filterable field
// (fields shown in the grid on the first page under their column captions, the others on the
// second under their names) and, on "&Дополнительно", a filter text typed as is. "&Применить"
// and OK hand the expressions to the grid and apply them (the typed text while its page is
// in front); Cancel keeps what was applied. Works on a copy of the grid's expressions, which the
// grid (not owned, outlives the dialog) only gets when applied. Owned by its caller; GUI thread.
class TFilterExForm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFilterExForm)

public:
    explicit TFilterExForm(TFiltereddxDBGrid *grid, QWidget *parent = nullptr);
    ~TFilterExForm() override;

protected:
    void SaveData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;

private:
    void BuildEdits();
    // Adds the label and edit of list line to a page's panes; the row's number on that page.
    void addRow(QWidget *labels, QWidget *edits, int row, int editLeft, const QString &label,
                qsizetype line);
    void StoreEdits();
    void Apply();
    void btApplyClick();
    void btParseClick();
    void sbClearClick();
    void fitEdits();

    std::unique_ptr<Ui::TFilterExForm> ui;
    TFiltereddxDBGrid *m_grid;       // not owned
    TFieldExpressions m_expressions; // a copy of the grid's
    struct TEditLine
    {
        QLineEdit *Edit; // owned by its pane
        qsizetype Line;
    };
    std::vector<TEditLine> m_edits;
    QToolButton *m_sbClear = nullptr; // owned by the bottom row
    QCheckBox *m_cbCaseSensitive = nullptr;
    QPushButton *m_btApply = nullptr;
};

} // namespace tarn
