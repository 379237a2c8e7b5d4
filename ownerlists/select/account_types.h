#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarn {

// One depo-account type of a client with its account codes.
struct TAccountTypeItem
{
    QString Type;
    QStringList Accounts;
};

// The depo accounts of one client of the owner directory grouped by account type, with the
// names of the types ("ACCT" of the depository's dictionaries). The client's code is bound.
// The lookups of the client dialog take their rows from here as values, never as SQL.
class TAccountTypeCollection final
{
public:
    // Reads the type names.
    TAccountTypeCollection();

    // The accounts of the client's code, ordered by type; empty for an unknown client.
    void Fill(const QString &personCode);
    const QList<TAccountTypeItem> &Items() const { return m_items; }

    // The item of the type (case ignored); null when the client has none of it.
    const TAccountTypeItem *FindType(const QString &type) const;
    // The only type when there is exactly one, with its account when that type has exactly one.
    bool SingleType(QString &type, QString &account) const;
    // The only account of the type; '' when it has none or several.
    QString SingleAccount(const QString &type) const;
    // The type's name; '' when the dictionary does not know it.
    QString TypeName(const QString &type) const;

    // The rows of the lookups (code, name): the client's types with their names, and the
    // accounts of one type with the type's name.
    QList<QPair<QString, QString>> TypeRows() const;
    QList<QPair<QString, QString>> AccountRows(const QString &type) const;

private:
    QList<QPair<QString, QString>> m_names; // type -> name
    QList<TAccountTypeItem> m_items;
};

} // namespace tarn
