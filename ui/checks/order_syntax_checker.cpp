#include "order_syntax_checker.h"

#include "check_kind.h"

#include <foundation/dialogs/ext_dialog.h>
#include <foundation/services/message_service.h>
#include <ui/forms/page_switcher.h>

#include <algorithm>
#include <tuple>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TListError::Add(TRecError error)
{
    error.Index = Count();
    m_items.push_back(std::move(error));
}

void TListError::Sort()
{
    std::sort(m_items.begin(), m_items.end(), [](const TRecError &a, const TRecError &b) {
        return std::tuple(-int(a.Level), a.PageIndex, a.Index) <
               std::tuple(-int(b.Level), b.PageIndex, b.Index);
    });
}

void TOrderSyntaxChecker::BeginCheck(QWidget *owner)
{
    m_owner = owner;
    m_results.Clear();
    m_highestLevel = 0;
    ErrorMessages().SetDefaults();
}

void TOrderSyntaxChecker::EndCheck()
{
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
    m_highestLevel = std::max(m_highestLevel, level);
    return level;
}

IPageSwitcher *TOrderSyntaxChecker::Owner() const
{
    return dynamic_cast<IPageSwitcher *>(m_owner.data());
}

QStringList TOrderSyntaxChecker::ErrorLines() const
{
    TListError sorted = m_results;
    sorted.Sort();
    QStringList lines;
    for (int i = 0; i < sorted.Count(); ++i) {
        const TRecError &error = sorted.GetItem(i);
        lines.append((error.Level == lvError ? u"[Ошибка] "_s : u"[Предупреждение] "_s) +
                     error.Text);
    }
    return lines;
}

// The results in the extended message box, unfolded; its answer.
static int showSyntaxErrors(const QString &text, const QStringList &lines, unsigned flags)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(text);
    dialog.SetFlags(flags);
    dialog.UseListDetails(lines);
    dialog.SetDetailsVisible(true);
    return dialog.Execute();
}

void TOrderSyntaxChecker::ShowErrors()
{
    showSyntaxErrors(u"Список ошибок"_s, ErrorLines(), MB_OK | MB_ICONWARNING);
}

bool TOrderSyntaxChecker::AskShowErrors()
{
    // The box's "Исправить" / "Продолжить" pair answers IDYES / IDNO.
    constexpr unsigned fixOrContinue = 6;
    return showSyntaxErrors(u"При проверке обнаружены ошибки, без устранения которых документ "
                            u"может быть не принят к исполнению."_s,
                            ErrorLines(), fixOrContinue | MB_ICONWARNING) == IDNO;
}

TOrderSyntaxChecker &SyntaxChecker()
{
    static TOrderSyntaxChecker checker;
    return checker;
}

} // namespace tarn
