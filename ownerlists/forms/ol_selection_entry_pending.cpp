// Stand-ins until the client dialogs are built: each refuses with a clear message instead of
// answering as if the user had confirmed.
#include "ol_selection_entry.h"

#include <platform/core/exceptions.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

[[noreturn]] void refuse(const QString &what)
{
    throw Exception(u"%1: функция ещё не подключена в этой сборке"_s.arg(what));
}

} // namespace

bool SelectClientFromDirectory(QWidget *, TDBOrder62 &, TSelectClientMode, bool, const QString &)
{
    refuse(u"Выбор клиента из справочника"_s);
}

bool SelectClientFromRegisteredList(QWidget *, TDBOrder62 &, bool)
{
    refuse(u"Выбор клиента из зарегистрированного списка"_s);
}

std::unique_ptr<TOwnerListClientChecks> MakeOwnerListClientChecks(QWidget *, TDBOrder62 &)
{
    refuse(u"Проверка клиентов списка"_s);
}

} // namespace tarn
