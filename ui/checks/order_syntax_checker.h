#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarn {

class IPageSwitcher;
class TfrmCustomErrorList;

// Levels of a check result.
inline constexpr quint8 lvWarning = 1;
inline constexpr quint8 lvError = 2;

// One result of a check run: a warning or an error, bound to the control to show, the page of
// the window it lies on and, for a grid row, the row's key.
struct TRecError
{
    quint8 Level = lvWarning;
    QString Text;
    QPointer<QWidget> Control; // not owned; null when none or gone
    int PageIndex = -1;        // -1: none
    QString KeyField;          // empty: none
    QVariant KeyValue;         // null: none
    int Index = 0;             // position in the list when added
};

// The results of a run, in the order added until sorted.
class TListError
{
public:
    // Appends error, numbering it with its position.
    void Add(TRecError error);
    void Clear() { m_items.clear(); }
    // Drops the results from index on.
    void RemoveFrom(int index);
    TRecError &Item(int index) { return m_items.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const TRecError &GetItem(int index) const
    {
        return m_items.at(static_cast<std::size_t>(index));
    }
    // Errors before warnings, then by page (-1 first), then in the order added.
    void Sort();

private:
    std::vector<TRecError> m_items;
};

// The kinds of error window: a plain list, or a grid whose lines can be marked as handled.
enum class TErrorWindowKind { List = 0, Grid = 1 };

// Collects the warnings and errors of one check run of a window (the dialog bases, the check
// framework, the order pages) and shows them at its end in an error window; picking a line
// there leads to the failing control. One lives for the whole program (SyntaxChecker()); GUI
// thread only.
class TOrderSyntaxChecker final
{
public:
    TOrderSyntaxChecker();
    ~TOrderSyntaxChecker();
    Q_DISABLE_COPY_MOVE(TOrderSyntaxChecker)

    // Starts a run for owner (may be null): the results of the run before are dropped, the
    // highest level starts at 0 and a shown error window empties its lines. owner's
    // IPageSwitcher, when it has one, brings the page of a picked result to the front; owner
    // is not kept alive by the run.
    void BeginCheck(QWidget *owner);
    // Ends the run: frees the error window, forgets the owner and drops the results; the
    // highest level stays.
    void EndCheck();

    // AddErrorEx without a grid row.
    quint8 AddError(quint8 level, const QString &text, QWidget *control, int pageIndex);
    // Adds a result and raises the run's highest level to level; returns level.
    quint8 AddErrorEx(quint8 level, const QString &text, QWidget *control, int pageIndex,
                      const QString &keyField, const QVariant &keyValue);
    // For every result from fromIndex on that has a control: the control becomes control
    // (when given) and the page pageIndex (when not -1).
    void RebindErrors(int fromIndex, QWidget *control, int pageIndex);
    // Every result from fromIndex on points at a row of grid: the grid becomes its control and
    // keyField / keyValue name the row (a list's row checks).
    void BindErrorsToRow(int fromIndex, QWidget *grid, const QString &keyField,
                         const QVariant &keyValue);
    // Takes the results from fromIndex on out of the run (a part of a window that checked
    // something hidden reports it otherwise); the highest level becomes that of the results
    // left. The results before fromIndex, other pages' among them, stay as they are.
    void RemoveErrorsFrom(int fromIndex);

    // A stack of result counts, independent of runs, so that a part of a window can claim
    // the results it added: push the count, run the checks, set the control or page of what
    // they added, pop. Each push is matched by a pop. The readers and setters throw
    // Exception on an empty stack.
    void RememberErrorIndex();
    int GetRememberedErorrIndex() const;
    void ForgetErrorIndex();
    // Sets the control / page of every result added since the last pushed count.
    void SetRememberedErrorsControl(QWidget *control);
    void SetRememberedErrorsPage(int pageIndex);

    // The kind of window and the list code (the key of its handled marks) of the next display.
    void SetErrorWindow(TErrorWindowKind kind, const QString &listCode);
    // A question the next AskShowErrors asks first.
    void SetConfirmQuestion(const QString &text);

    const TListError &Results() const { return m_results; }
    // 0 (nothing added), lvWarning or lvError.
    quint8 HighestLevel() const { return m_highestLevel; }
    // The page switcher of the run's owner; null when there is none.
    IPageSwitcher *Owner() const;
    // The error window while one is shown; null otherwise.
    TfrmCustomErrorList *ErrorWindow() const;

    // Shows the results, sorted, in a new error window without waiting for it: the window
    // stays on top and frees itself when closed.
    void ShowErrors();
    // Shows the results and asks whether to fix them ("Исправить": the error window is shown
    // and the answer is false) or to go on ("Продолжить": true). A question set with
    // SetConfirmQuestion is asked before. The window kind is a list again afterwards.
    bool AskShowErrors();
    // Leads to result index of the sorted results: brings its page to the front, unfolds the
    // blocks around its control and makes the control (or its grid row) blink.
    void GoToError(int index, bool focus);

    // The results, sorted, as the lines the user sees.
    QStringList ErrorLines() const;

private:
    int rememberedIndex(const char *operation) const;
    TListError sortedResults() const;
    void createErrorWindow();
    void forgetErrorWindow();
    void freeErrorWindow();

    QPointer<QWidget> m_owner;
    TListError m_results;
    quint8 m_highestLevel = 0;
    std::vector<int> m_rememberedCounts;
    TErrorWindowKind m_windowKind = TErrorWindowKind::List;
    QString m_listCode;
    QString m_confirmQuestion;
    QPointer<TfrmCustomErrorList> m_window; // owned: freed on close, by a new one or EndCheck
};

// The program's syntax checker, made on first use. GUI thread.
TOrderSyntaxChecker &SyntaxChecker();

} // namespace tarn
