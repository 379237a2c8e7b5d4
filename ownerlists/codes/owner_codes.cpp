/*
 * Turns stored text codes into enums and back, and keeps two in-memory collections searched item
 * by item: owners by id and quantities by security code. An unknown bank-requisites code throws,
 * while an unknown person type becomes a value of its own. The references to items point into the
 * lists, so they must not be kept past the next append.
 */
#include "owner_codes.h"

#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TBankPropType StrToBankPropType(const QString &code)
{
    // Compares with BankPropTypeCode, which BankPropTypeToStr also returns, so both directions
    // rely on the same codes.
    for (const TBankPropType type : {TBankPropType::Rouble, TBankPropType::Currency}) {
        if (code == BankPropTypeCode(type))
            return type;
    }
    throw EConvertError(
        u"Значение '%1' не соответствует ни одному элементу TBankPropType"_s.arg(code));
}

QString BankPropTypeToStr(TBankPropType type)
{
    return BankPropTypeCode(type);
}

TPersonType StrToPersonType(const QString &code)
{
    if (code == u"LEGL"_s)
        return TPersonType::Legal;
    if (code == u"INDV"_s)
        return TPersonType::Individual;
    return TPersonType::Unknown;
}

QString PersonTypeToStr(TPersonType type)
{
    switch (type) {
    case TPersonType::Legal:
        return u"LEGL"_s;
    case TPersonType::Individual:
        return u"INDV"_s;
    case TPersonType::Unknown:
        break;
    }
    return {};
}

// OwnerID is left alone: TOwnerCollection::Add sets it, and a repeated call replaces the other
// fields.
void TOwnerItem::SetData(TPersonType personType, const QString &code, const QDateTime &docDate,
                         const QString &docNumber, const QString &docSeries,
                         const QString &docType, const QString &iin, const QString &inn,
                         const QString &ogrn, const QString &name)
{
    PersonType = personType;
    Code = code;
    DocDate = docDate;
    DocNumber = docNumber;
    DocSeries = docSeries;
    DocType = docType;
    IIN = iin;
    INN = inn;
    OGRN = personType == TPersonType::Legal ? ogrn : QString();
    Name = name;
}

// Does not look for the id first. A second item with the same id would stay hidden from IndexOf,
// which returns the first match; FindOrAdd avoids such duplicates.
TOwnerItem &TOwnerCollection::Add(int ownerId)
{
    TOwnerItem item;
    item.OwnerID = ownerId;
    m_items.append(item);
    return m_items.last();
}

int TOwnerCollection::IndexOf(int ownerId) const
{
    const auto it = std::find_if(m_items.cbegin(), m_items.cend(),
                                 [ownerId](const TOwnerItem &item) { return item.OwnerID == ownerId; });
    return it == m_items.cend() ? -1 : int(it - m_items.cbegin());
}

TOwnerItem &TOwnerCollection::FindOrAdd(int ownerId)
{
    const int index = IndexOf(ownerId);
    return index < 0 ? Add(ownerId) : m_items[index];
}

QString TOwnerCollection::GetHolderSQL()
{
    // The text ends with a blank after its condition, so a further "and" clause can be appended
    // directly.
    return u"select person_code as holder_code, short_name as holder_name from rd_owner_list "
           "where person_type = 'LEGL' "_s;
}

// Only this method appends, so codes stay unique regardless of case and the first spelling is
// kept: adding 5 for "ab1" and then 3 for "AB1" leaves one item "ab1" with Added 8.
TSecCollection::TSecItem &TSecCollection::findOrAdd(const QString &code)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->Code.compare(code, Qt::CaseInsensitive) == 0)
            return *it;
    }
    m_items.append(TSecItem{code, {}, {}});
    return m_items.last();
}

const TSecCollection::TSecItem *TSecCollection::find(const QString &code) const
{
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        if (it->Code.compare(code, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

void TSecCollection::AddAdded(const QString &code, const TBcd &quantity)
{
    findOrAdd(code).Added += quantity;
}

void TSecCollection::AddDeleted(const QString &code, const TBcd &quantity)
{
    findOrAdd(code).Deleted += quantity;
}

TBcd TSecCollection::GetAdded(const QString &code) const
{
    // The const search creates no item, so asking for an unknown code leaves Count unchanged.
    const TSecItem *item = find(code);
    return item ? item->Added : TBcd();
}

TBcd TSecCollection::GetDeleted(const QString &code) const
{
    const TSecItem *item = find(code);
    return item ? item->Deleted : TBcd();
}

} // namespace tarn
