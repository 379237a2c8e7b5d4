/*
 * Loads one client's depo accounts grouped by type and answers lookups from memory. The
 * constructor reads the type names once, and Fill replaces the groups with those of another
 * client. The finders and row builders query nothing themselves, so until Fill has run they see a
 * client without accounts.
 */
#include "account_types.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TAccountTypeCollection::TAccountTypeCollection()
{
    TQuerySlot slot;
    TQVTQuery &names =
        slot.Open(u"select partad_code, display_value from v_partad_dicts where "
                  "partad_dict_id = 'ACCT' order by partad_code"_s);
    for (names.First(); !names.Eof(); names.Next())
        m_names.append({names.Field(0)->AsString().trimmed(), names.Field(1)->AsString()});
    names.Close();
}

void TAccountTypeCollection::Fill(const QString &personCode)
{
    m_items.clear();
    TQuerySlot slot;
    TQVTQuery &accounts = slot.Open(
        u"select oa.account_code, oa.account_type from rd_owner_list ol inner join "
        "rd_owner_account oa on ol.owner_list_id = oa.owner_list_id where ol.person_code = "
        ":code order by oa.account_type, oa.account_code"_s,
        {{u"code"_s, personCode}});
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        const QString type = accounts.Field(1)->AsString().trimmed();
        // The query sorts by type, so a new group is needed only when the type differs from the
        // last one: rows 01, 03, 03 give two groups. Without that order one type could end up in
        // several groups.
        if (m_items.isEmpty() || m_items.last().Type != type)
            m_items.append({type, {}});
        m_items.last().Accounts.append(accounts.Field(0)->AsString().trimmed());
    }
    accounts.Close();
}

const TAccountTypeItem *TAccountTypeCollection::FindType(const QString &type) const
{
    // The pointer returned leads into m_items, so the next Fill makes it invalid.
    for (const TAccountTypeItem &item : m_items)
        if (item.Type.compare(type.trimmed(), Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

bool TAccountTypeCollection::SingleType(QString &type, QString &account) const
{
    // Both outputs are cleared first, so a false result never leaves the caller's old values in
    // place.
    type.clear();
    account.clear();
    if (m_items.size() != 1)
        return false;
    type = m_items.first().Type;
    // A single type with two accounts still returns true, with the account left empty.
    if (m_items.first().Accounts.size() == 1)
        account = m_items.first().Accounts.first();
    return true;
}

QString TAccountTypeCollection::SingleAccount(const QString &type) const
{
    const TAccountTypeItem *item = FindType(type);
    return item && item->Accounts.size() == 1 ? item->Accounts.first() : QString();
}

QString TAccountTypeCollection::TypeName(const QString &type) const
{
    for (const auto &[code, name] : m_names)
        if (code.compare(type.trimmed(), Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

QList<QPair<QString, QString>> TAccountTypeCollection::TypeRows() const
{
    QList<QPair<QString, QString>> rows;
    // A type without a dictionary name keeps its row, with an empty name.
    for (const TAccountTypeItem &item : m_items)
        rows.append({item.Type, TypeName(item.Type)});
    return rows;
}

QList<QPair<QString, QString>> TAccountTypeCollection::AccountRows(const QString &type) const
{
    QList<QPair<QString, QString>> rows;
    if (const TAccountTypeItem *item = FindType(type))
        for (const QString &account : item->Accounts)
            rows.append({account, TypeName(item->Type)});
    return rows;
}

} // namespace tarn
