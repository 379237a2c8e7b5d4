/*
 * Collects the results of a check run and shows them in a window from which the user jumps to the
 * control concerned. BeginCheck starts the run, the checks add results, ShowErrors or
 * AskShowErrors presents them, and EndCheck drops the window and the results. Results stay in the
 * order they were added, because the calls that rebind or remove them work by position; the window
 * gets a sorted copy, and GoToError sorts again to find the result behind a picked line.
 */
#include "order_syntax_checker.h"

#include "blinker.h"
#include "check_kind.h"
#include "error_list.h"
#include "error_list_grid.h"

#include <foundation/widgets/dialogs/ext_dialog.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>
#include <ui/forms/data_block.h>
#include <ui/forms/page_switcher.h>

#include <algorithm>
#include <tuple>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TListError::Add(TRecError error)
{
    // The position at the time of adding, which serves as the last sort key.
    error.Index = Count();
    m_items.push_back(std::move(error));
}

// An index at or past the end removes nothing. A negative one must be clamped by the caller, as
// RemoveErrorsFrom does.
void TListError::RemoveFrom(int index)
{
    if (index < Count())
        m_items.erase(m_items.begin() + index, m_items.end());
}

// Puts higher levels first, then lower pages (-1 before 0), then earlier results. For example,
// level/page/index 1/0/0, 2/1/1, 2/0/2 come out with indexes 2, 1, 0. The index settles ties, so
// sorting the same results twice gives the same order, which GoToError depends on.
void TListError::Sort()
{
    std::sort(m_items.begin(), m_items.end(), [](const TRecError &a, const TRecError &b) {
        return std::tuple(-int(a.Level), a.PageIndex, a.Index) <
               std::tuple(-int(b.Level), b.PageIndex, b.Index);
    });
}

// The extended box's "Исправить" (IDYES) / "Продолжить" (IDNO) pair.
static constexpr unsigned fixOrContinue = 6;

TOrderSyntaxChecker::TOrderSyntaxChecker() = default;

TOrderSyntaxChecker::~TOrderSyntaxChecker()
{
    freeErrorWindow();
}

void TOrderSyntaxChecker::BeginCheck(QWidget *owner)
{
    m_owner = owner;
    m_results.Clear();
    m_highestLevel = 0;
    if (m_window)
        m_window->ClearErrors();
    ErrorMessages().SetDefaults();
}

void TOrderSyntaxChecker::EndCheck()
{
    freeErrorWindow();
    m_owner = nullptr;
    m_results.Clear();
}

quint8 TOrderSyntaxChecker::AddError(quint8 level, const QString &text, QWidget *control,
                                     int pageIndex)
{
    return AddErrorEx(level, text, control, pageIndex, {}, {});
}

quint8 TOrderSyntaxChecker::AddErrorEx(quint8 level, const QString &text, QWidget *control,
                                       int pageIndex, const QString &keyField,
                                       const QVariant &keyValue)
{
    m_results.Add({level, text, control, pageIndex, keyField, keyValue});
    // Only rises here; a removal can lower the maximum, so RemoveErrorsFrom computes it anew.
    m_highestLevel = std::max(m_highestLevel, level);
    return level;
}

// Results without a control are skipped entirely, page included. A null control or a page of -1
// leaves that part unchanged: (3, nullptr, 2) sets only the page, from the result at position 3
// on.
void TOrderSyntaxChecker::RebindErrors(int fromIndex, QWidget *control, int pageIndex)
{
    for (int i = std::max(fromIndex, 0); i < m_results.Count(); ++i) {
        TRecError &error = m_results.Item(i);
        if (!error.Control)
            continue;
        if (control)
            error.Control = control;
        if (pageIndex != -1)
            error.PageIndex = pageIndex;
    }
}

// Unlike RebindErrors, this also gives the grid to results that had no control; their pages stay
// as they are.
void TOrderSyntaxChecker::BindErrorsToRow(int fromIndex, QWidget *grid, const QString &keyField,
                                          const QVariant &keyValue)
{
    for (int i = std::max(fromIndex, 0); i < m_results.Count(); ++i) {
        TRecError &error = m_results.Item(i);
        error.Control = grid;
        error.KeyField = keyField;
        error.KeyValue = keyValue;
    }
}

// With levels 1, 2, 1, removing from 1 leaves one result and lowers the highest level from 2 to 1.
// A negative fromIndex removes everything.
void TOrderSyntaxChecker::RemoveErrorsFrom(int fromIndex)
{
    m_results.RemoveFrom(std::max(fromIndex, 0));
    m_highestLevel = 0;
    for (int i = 0; i < m_results.Count(); ++i)
        m_highestLevel = std::max(m_highestLevel, m_results.GetItem(i).Level);
}

// Checks for an empty stack before back(), which would be undefined on it; operation names the
// calling method in the message.
int TOrderSyntaxChecker::rememberedIndex(const char *operation) const
{
    if (m_rememberedCounts.empty())
        throw Exception(u"TOrderSyntaxChecker.%1: before must execute RememberErrorIndex"_s.arg(
            QLatin1StringView(operation)));
    return m_rememberedCounts.back();
}

// The counts form a stack, so nested checks can each remember their own start. Remembering at 2
// results and adding 3 makes the SetRemembered methods change positions 2 to 4. Each call needs
// its own ForgetErrorIndex.
void TOrderSyntaxChecker::RememberErrorIndex()
{
    m_rememberedCounts.push_back(m_results.Count());
}

int TOrderSyntaxChecker::GetRememberedErorrIndex() const
{
    return rememberedIndex("GetRememberedErorrIndex");
}

void TOrderSyntaxChecker::ForgetErrorIndex()
{
    // Called only for its exception when nothing is remembered.
    rememberedIndex("ForgetErrorIndex");
    m_rememberedCounts.pop_back();
}

void TOrderSyntaxChecker::SetRememberedErrorsControl(QWidget *control)
{
    for (int i = GetRememberedErorrIndex(); i < m_results.Count(); ++i)
        m_results.Item(i).Control = control;
}

void TOrderSyntaxChecker::SetRememberedErrorsPage(int pageIndex)
{
    for (int i = GetRememberedErorrIndex(); i < m_results.Count(); ++i)
        m_results.Item(i).PageIndex = pageIndex;
}

void TOrderSyntaxChecker::SetErrorWindow(TErrorWindowKind kind, const QString &listCode)
{
    m_windowKind = kind;
    m_listCode = listCode;
}

void TOrderSyntaxChecker::SetConfirmQuestion(const QString &text)
{
    m_confirmQuestion = text;
}

// Null without an owner and also when the owner has no pages to switch; GoToError then leaves the
// page alone.
IPageSwitcher *TOrderSyntaxChecker::Owner() const
{
    return dynamic_cast<IPageSwitcher *>(m_owner.data());
}

TfrmCustomErrorList *TOrderSyntaxChecker::ErrorWindow() const
{
    return m_window;
}

// Sorts a copy, since sorting m_results itself would make remembered counts and fromIndex
// arguments point at other results.
TListError TOrderSyntaxChecker::sortedResults() const
{
    TListError sorted = m_results;
    sorted.Sort();
    return sorted;
}

// The line at position i belongs to GoToError(i), as both use the same sorted order.
QStringList TOrderSyntaxChecker::ErrorLines() const
{
    const TListError sorted = sortedResults();
    QStringList lines;
    for (int i = 0; i < sorted.Count(); ++i) {
        const TRecError &error = sorted.GetItem(i);
        lines.append((error.Level == lvError ? u"[Ошибка] "_s : u"[Предупреждение] "_s) +
                     error.Text);
    }
    return lines;
}

void TOrderSyntaxChecker::freeErrorWindow()
{
    delete m_window.data();
    m_window = nullptr;
}

// Drops the pointer without deleting, for a window that is closing and frees itself.
void TOrderSyntaxChecker::forgetErrorWindow()
{
    m_window = nullptr;
}

void TOrderSyntaxChecker::createErrorWindow()
{
    // The old window goes first: a grid window stores its marks when destroyed, and the new one
    // reads them in BeginErrors.
    freeErrorWindow();
    // A child of the owner's window, so that it takes input while that window is modal; it
    // stays a window of its own.
    QWidget *parent = m_owner ? m_owner->window() : nullptr;
    // Held by the smart pointer until it is filled, so an exception on the way frees it.
    std::unique_ptr<TfrmCustomErrorList> window;
    if (m_windowKind == TErrorWindowKind::Grid)
        window = std::make_unique<TfrmErrorListGrid>(parent);
    else
        window = std::make_unique<TfrmErrorList>(parent);
    window->BeginErrors(m_listCode);
    for (const QString &line : ErrorLines())
        window->AddError(line);
    window->EndErrors();

    TfrmCustomErrorList *shown = window.release();
    QObject::connect(shown, &TfrmCustomErrorList::SelectError, shown,
                     [this](int index) { GoToError(index, true); });
    QObject::connect(shown, &TfrmCustomErrorList::Closed, shown, [this, shown] {
        // A window that closes after a newer one took its place must not clear the newer pointer.
        if (m_window == shown)
            forgetErrorWindow();
        m_confirmQuestion.clear();
    });
    m_window = shown;
}

void TOrderSyntaxChecker::ShowErrors()
{
    createErrorWindow();
    m_window->show();
    m_window->raise();
}

// Answers true to go on. A confirm question, if set, is asked first; continuing past it still
// leads to the box with the error list, and "Исправить" in either one opens the separate window
// and answers false.
bool TOrderSyntaxChecker::AskShowErrors()
{
    const auto fix = [this] {
        // The pointer is dropped before ShowErrors, which would otherwise delete the window it
        // still points to.
        forgetErrorWindow();
        m_confirmQuestion.clear();
        ShowErrors();
    };
    bool goOn = true;
    if (!m_confirmQuestion.isEmpty() &&
        ShowExtDialogMemo(m_confirmQuestion, fixOrContinue | MB_ICONWARNING) == IDYES) {
        fix();
        goOn = false;
    }
    if (goOn) {
        createErrorWindow();
        // The box closes the window it embeds when it ends; the window then frees itself.
        const int answer = ShowExtDialogErrors(
            u"При проверке обнаружены ошибки, без устранения которых документ может быть не "
            u"принят к исполнению."_s,
            m_window, fixOrContinue | MB_ICONWARNING, true);
        if (answer == IDYES) {
            fix();
            goOn = false;
        } else {
            forgetErrorWindow();
            m_confirmQuestion.clear();
        }
    }
    // The kind holds for one question only, so SetErrorWindow has to be called again before the
    // next one that needs the grid.
    m_windowKind = TErrorWindowKind::List;
    return goOn;
}

// The index refers to the sorted order, so it fits only while the results are as they were when
// the window was filled; one out of range is ignored. The page is shown and the blocks opened
// before the blink, so that the control can be seen.
void TOrderSyntaxChecker::GoToError(int index, bool focus)
{
    const TListError sorted = sortedResults();
    if (index < 0 || index >= sorted.Count())
        return;
    const TRecError &error = sorted.GetItem(index);
    QWidget *control = error.Control;
    if (!control)
        return;
    if (IPageSwitcher *owner = Owner(); owner && error.PageIndex >= 0)
        owner->ShowPage(error.PageIndex);
    // Climbs to the topmost parent, because expandable blocks may lie inside one another.
    for (QWidget *parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *block = dynamic_cast<IExpandableBlock *>(parent))
            block->ExpandBlock();
    }
    // A control still blinking keeps that blink: a second one would take red for its colour.
    if (control->findChild<TBlinker *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    MakeBlinker(control, focus, error.KeyField, error.KeyValue)->Blink();
}

// Made on the first call and shared by all callers, so a BeginCheck discards the results of the
// run before it.
TOrderSyntaxChecker &SyntaxChecker()
{
    static TOrderSyntaxChecker checker;
    return checker;
}

} // namespace tarn
