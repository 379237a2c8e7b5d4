// The owner list's rest totals: per security, what the list adds and deletes against the rest on
// the account.

#include "order62_model.h"
#include "order62_sets.h"
#include "order62_values.h"

#include <ownerlists/codes/owner_codes.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <platform/core/exceptions.h>

#include <QHash>
#include <QSet>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

using o62::DecimalOf;
using o62::StoredTotal;

QVariant recountValue(TDataSet &set, int row, const QString &field)
{
    return set.RowValue(row, set.FieldByName(field).Index());
}

// The balances' securities and their frozen quantities that count against the rests.
struct TRecountBalances
{
    QHash<int, QString> Security; // by ol_sec_balance_id
    QHash<int, TBcd> Frozen;      // by ol_sec_balance_id
};

// A rest row's new totals.
struct TRestTotals
{
    TBookmark Row;
    TBcd Added, Deleted, Total;
};

// The corporate action's type-4 rests as "security\x1freg_no"; none without one.
QSet<QString> recountListedFrozen(int corpActionId)
{
    QSet<QString> listed;
    if (corpActionId == -1)
        return listed;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select security_c, reg_no from ol_corp_action_rests where rest_type = '4' and "
        "corp_action_id = :id"_s,
        {{u"id"_s, corpActionId}});
    for (query.First(); !query.Eof(); query.Next())
        listed.insert(query.GetStr(u"security_c"_s) + u'\x1f' + query.GetStr(u"reg_no"_s));
    return listed;
}

// A frozen quantity whose registration number the corporate action's type-4 rests list for its
// security is already among them.
TRecountBalances recountBalances(TDBOrder62 &model)
{
    TRecountBalances balances;
    const QSet<QString> listedFrozen = recountListedFrozen(model.CorpActionID());
    model.ForEveryRow(TDBOrder62::dsSecBalances, [&](TDataSet &set, int row) {
        balances.Security.insert(
            recountValue(set, row, u"ol_sec_balance_id"_s).toInt(),
            recountValue(set, row, u"proprietary_security_code"_s).toString().trimmed());
    });
    model.ForEveryRow(TDBOrder62::dsFrozen, [&](TDataSet &set, int row) {
        const int balance = recountValue(set, row, u"ol_sec_balance_id"_s).toInt();
        const QString regNo = recountValue(set, row, u"order_reg_num"_s).toString().trimmed();
        if (listedFrozen.contains(balances.Security.value(balance) + u'\x1f' + regNo))
            return;
        balances.Frozen[balance] += DecimalOf(recountValue(set, row, u"blocked_quantity"_s));
    });
    return balances;
}

// Counts the added and deleted shareholders into result; the deleted ones' ids.
QSet<int> recountHolders(TDBOrder62 &model, TDBOrder62::TRecountResult &result)
{
    QSet<int> changeLists;
    model.ForEveryRow(TDBOrder62::dsRegisterLists, [&](TDataSet &set, int row) {
        if (recountValue(set, row, u"register_list_category"_s).toString().trimmed() == u"CHN"_s)
            changeLists.insert(recountValue(set, row, u"ol_register_id"_s).toInt());
    });
    QSet<int> deletedHolders;
    model.ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
        const bool inChange = changeLists.contains(recountValue(set, row, u"ol_register_id"_s).toInt());
        if (recountValue(set, row, u"shareholder_category"_s).toString().trimmed() != u"ADD"_s) {
            ++result.DeletedCount;
            if (!inChange)
                ++result.DeletedOutsideChanges;
            deletedHolders.insert(recountValue(set, row, u"ol_shareholder_id"_s).toInt());
        } else {
            ++result.AddedCount;
            if (!inChange)
                ++result.AddedOutsideChanges;
        }
    });
    return deletedHolders;
}

// The added and deleted quantities per security, frozen quantities subtracted.
TSecCollection recountSecurities(TDBOrder62 &model, const TRecountBalances &balances,
                                 const QSet<int> &deletedHolders)
{
    TSecCollection totals;
    model.ForEveryRow(TDBOrder62::dsSecBalances, [&](TDataSet &set, int row) {
        const int balance = recountValue(set, row, u"ol_sec_balance_id"_s).toInt();
        const TBcd quantity = DecimalOf(recountValue(set, row, u"total_quantity"_s)) -
                              balances.Frozen.value(balance);
        const QString code = balances.Security.value(balance);
        if (deletedHolders.contains(recountValue(set, row, u"ol_shareholder_id"_s).toInt()))
            totals.AddDeleted(code, quantity);
        else
            totals.AddAdded(code, quantity);
    });
    return totals;
}

// Every rest row's totals, before any row changes: a total that does not fit throws and leaves
// the rests as they were.
QList<TRestTotals> recountRestRows(TDataSet &rests, const TSecCollection &totals,
                                   bool amendment)
{
    QList<TRestTotals> rows;
    for (int row = 0; row < rests.RecordCount(); ++row) {
        const QString code = recountValue(rests, row, u"security_code"_s).toString().trimmed();
        const TBcd added = totals.GetAdded(code);
        const TBcd deleted = totals.GetDeleted(code);
        TBcd total = DecimalOf(recountValue(rests, row, u"rest"_s));
        if (amendment)
            total = total - DecimalOf(recountValue(rests, row, u"opened"_s));
        total = total - added + deleted;
        const std::optional<TBcd> stored = StoredTotal(total);
        if (!stored)
            throw Exception(u"Итог по бумаге %1 (%2) не помещается в 32 знака с 14 знаками после "
                            "запятой"_s.arg(code, total.ToText()));
        rests.SetRecNo(row + 1);
        rows.append({rests.GetBookmark(), added, deleted, *stored});
    }
    return rows;
}

// Writes the totals that differ; the rests' cursor comes back.
void recountWriteRests(TDataSet &rests, const QList<TRestTotals> &rows)
{
    // A flag and a plain bookmark: GCC -O2 takes an optional's value for unset here.
    const bool hadRows = !rests.IsEmpty();
    const TBookmark at = hadRows ? rests.GetBookmark() : TBookmark{};
    for (const TRestTotals &row : rows) {
        rests.GotoBookmark(row.Row);
        bool changed = false;
        for (const auto &[field, value] : {std::pair{u"added"_s, row.Added},
                                           std::pair{u"deleted"_s, row.Deleted},
                                           std::pair{u"total"_s, row.Total}}) {
            if (DecimalOf(rests.FieldByName(field).Value()) == value &&
                !rests.FieldByName(field).IsNull())
                continue;
            if (!o62::Editing(rests))
                rests.Edit();
            rests.FieldByName(field).SetValue(value.ToText());
            changed = true;
        }
        if (changed)
            rests.Post();
    }
    if (hadRows)
        rests.GotoBookmark(at);
}

} // namespace

TDBOrder62::TRecountResult TDBOrder62::RecountRests()
{
    PostDataSets(DataSets());
    TRecountResult result;
    const TRecountBalances balances = recountBalances(*this);
    const QSet<int> deletedHolders = recountHolders(*this, result);
    const TSecCollection totals = recountSecurities(*this, balances, deletedHolders);
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    const QList<TRestTotals> rows = recountRestRows(rests, totals, m_messageFunction == 2);
    recountWriteRests(rests, rows);
    UpdateTotalRestText();
    return result;
}

} // namespace tarn
