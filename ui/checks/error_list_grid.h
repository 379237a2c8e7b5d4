#pragma once

#include "custom_error_list.h"

#include <QSet>

namespace Ui {
class TfrmErrorListGrid;
}

namespace tarn {

class TMemoryDataSet;

// The texts of one list code that the user marked as handled, as table error_list keeps them
// (cut to 255 characters). Reads and writes on the calling thread's data module.
class TErrorAccumulator final
{
public:
    // The longest text kept.
    static constexpr int maxTextLength = 255;

    // Loads the handled texts of listCode.
    explicit TErrorAccumulator(const QString &listCode);

    // Whether text is among the handled ones, whatever its letter case.
    bool IsHandled(const QString &text) const;

    // Replaces the stored texts of listCode by texts, numbered 1, 2, ... in their order, as one
    // transaction: when a statement fails, the texts stored before stay and the error is
    // thrown.
    static void StoreHandled(const QString &listCode, const QStringList &texts);

private:
    QSet<QString> m_handled; // case-folded
};

// The error window whose lines can be marked as handled: the grid grErrorList over an
// in-memory table (error_index, error_mark "Y"/"N", error_text), its quick-filter panel
// fpErorrList, the link lbHideShowMark that hides the marked lines or shows all, and the menu
// items to mark or unmark every line. Lines marked before for the same list code come marked;
// the marks are stored for the list code when the window is destroyed.
class TfrmErrorListGrid final : public TfrmCustomErrorList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmErrorListGrid)

public:
    explicit TfrmErrorListGrid(QWidget *parent = nullptr);
    ~TfrmErrorListGrid() override;

    // The grid's visible contents (GridToText).
    QString GetErrorsText() const override;
    // error_index of the current row; -1 when the list is empty.
    int GetSelectedIndex() const override;
    // Loads the texts marked before for listCode.
    void BeginErrors(const QString &listCode) override;
    // A row of the trimmed line cut to 255 characters, marked when it was marked before.
    void AddError(const QString &line) override;
    // Shows the rows in the grid, all of them.
    void EndErrors() override;

    // The marked rows' texts, hidden ones included, in table order.
    QStringList MarkedTexts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void lbHideShowMarkClick();
    void miHideShowMarkClick();
    void miMarkAllClick();
    void N2Click();
    void grErrorListClick(const QModelIndex &index);
    void setShowMarked(bool showMarked);
    void setAllMarks(const QString &mark);
    void toggleCurrentMark();
    void applyColumns();

    std::unique_ptr<Ui::TfrmErrorListGrid> ui;
    TMemoryDataSet *m_table = nullptr;            // child
    std::unique_ptr<TErrorAccumulator> m_handled; // between BeginErrors and EndErrors
    QAction *m_miHideShowMark = nullptr;
    QAction *m_miMarkAll = nullptr;
    QAction *m_N2 = nullptr;
    bool m_showMarked = true;
    bool m_filled = false; // BeginErrors ran: the marks belong to ListCode()
};

} // namespace tarn
