#pragma once

#include <foundation/services/bank_prop_type.h>
#include <foundation/text/bcd.h>

#include <QDateTime>
#include <QList>
#include <QString>

namespace tarn {

// The codes of the owner model: bank-requisites kind ("R"/"C"), person type ("LEGL"/"INDV"),
// the modes of the registration-document frame.

// 0 for "R", 1 for "C" (exact); other texts throw EConvertError "Значение '<code>' не
// соответствует ни одному элементу TBankPropType".
TBankPropType StrToBankPropType(const QString &code);
QString BankPropTypeToStr(TBankPropType type);

enum class TPersonType : int { Legal = 0, Individual = 1, Unknown = 2 };
// 0 for "LEGL", 1 for "INDV" (exact), 2 for anything else.
TPersonType StrToPersonType(const QString &code);
// "LEGL", "INDV" or ''.
QString PersonTypeToStr(TPersonType type);

// The modes the registration-document frame opens in: plain, for a directory owner, for an
// order, for an owner-list shareholder.
enum class TPersonEditMode { Simple, Ordinary, ForOrder, ForShareholder };

// One owner's identity data for the duplicate check.
struct TOwnerItem
{
    QString OGRN; // empty unless a legal entity
    QString INN;
    QString IIN;
    QString DocType;
    QString DocSeries;
    QString DocNumber;
    QDateTime DocDate;
    int OwnerID = 0; // owner_list_id of the directory
    QString Code;    // person_code
    QString Name;
    TPersonType PersonType = TPersonType::Unknown;

    // Stores the values; OGRN stays empty unless personType is a legal entity.
    void SetData(TPersonType personType, const QString &code, const QDateTime &docDate,
                 const QString &docNumber, const QString &docSeries, const QString &docType,
                 const QString &iin, const QString &inn, const QString &ogrn, const QString &name);
};

// The owners of the directory, found by owner id.
class TOwnerCollection
{
public:
    TOwnerItem &Add(int ownerId);
    // Position of the owner, -1 when absent.
    int IndexOf(int ownerId) const;
    TOwnerItem &FindOrAdd(int ownerId);
    int Count() const { return int(m_items.size()); }
    const TOwnerItem &Item(int index) const { return m_items.at(index); }
    // The nominee holders among the directory's legal entities, for the owner item editors.
    static QString GetHolderSQL();

private:
    QList<TOwnerItem> m_items;
};

// Quantities added and deleted per security, found by code without regard to case.
class TSecCollection
{
public:
    void AddAdded(const QString &code, const TBcd &quantity);
    void AddDeleted(const QString &code, const TBcd &quantity);
    // 0 when there is no item of the code.
    TBcd GetAdded(const QString &code) const;
    TBcd GetDeleted(const QString &code) const;
    int Count() const { return int(m_items.size()); }

private:
    struct TSecItem
    {
        QString Code;
        TBcd Added;
        TBcd Deleted;
    };
    TSecItem &findOrAdd(const QString &code);
    const TSecItem *find(const QString &code) const;
    QList<TSecItem> m_items;
};

} // namespace tarn
