#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace tarn {

class IPageSwitcher;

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

// Collects the warnings and errors of one check run of a window (the dialog bases, the check
// framework, the order pages) and shows them at its end. One lives for the whole program
// (SyntaxChecker()); GUI thread only.
class TOrderSyntaxChecker final
{
public:
    // Starts a run for owner (may be null): the results of the run before are dropped and the
    // highest level starts at 0. owner's IPageSwitcher, when it has one, brings the page of a
    // picked result to the front; owner is not kept alive by the run.
    void BeginCheck(QWidget *owner);
    // Ends the run: forgets the owner and drops the results; the highest level stays.
    void EndCheck();

    // AddErrorEx without a grid row.
    quint8 AddError(quint8 level, const QString &text, QWidget *control, int pageIndex);
    // Adds a result and raises the run's highest level to level; returns level.
    quint8 AddErrorEx(quint8 level, const QString &text, QWidget *control, int pageIndex,
                      const QString &keyField, const QVariant &keyValue);

    const TListError &Results() const { return m_results; }
    // 0 (nothing added), lvWarning or lvError.
    quint8 HighestLevel() const { return m_highestLevel; }
    // The page switcher of the run's owner; null when there is none.
    IPageSwitcher *Owner() const;

    // Shows the results, sorted, with their levels ("[Ошибка] ...", "[Предупреждение] ...").
    void ShowErrors();
    // Shows the results and asks whether to fix them ("Исправить") or to go on
    // ("Продолжить"); true to go on.
    bool AskShowErrors();

    // The results, sorted, as the lines the user sees.
    QStringList ErrorLines() const;

private:
    QPointer<QWidget> m_owner;
    TListError m_results;
    quint8 m_highestLevel = 0;
};

// The program's syntax checker, made on first use. GUI thread.
TOrderSyntaxChecker &SyntaxChecker();

} // namespace tarn
