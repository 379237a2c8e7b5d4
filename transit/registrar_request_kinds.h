#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace tarn {

// The panels of the version-2 request for information a kind of information shows.
enum TRequestPanel : int {
    rpSecurity = 1,
    rpReestr = 2,
    rpOperations = 4,
    rpConfirmation = 8,
    rpAvailability = 16,
};

// What the version-2 request for information shows and keeps for one kind of information
// asked ("HOLD" statement of holdings, "TRAN" of transactions, "CONF" confirmation of a
// transfer, "AVAI" of availability): the page shows the panels and, when saved, clears what
// the kind does not use, so a document never carries data of a kind it no longer asks for.
struct TRequestKindRule
{
    QString Kind;
    int Panels = 0;
    bool KeepsBalanceDate = false;
    bool KeepsPeriod = false;
    // The counterparty (person "C" with its documents) and the bases.
    bool KeepsCounterparty = false;
    bool KeepsQuantity = false;
    bool KeepsSecurity = true;

    // The body columns the save clears for this kind.
    QStringList ClearedColumns() const;
};

// The rule of a kind; any other text (none chosen yet) shows no panel and keeps only the
// security.
TRequestKindRule RequestKindRule(const QString &kind);

// The description of a security under its code on the version-2 pages: kind (with the
// category of a share, the type when there is one), state registration, ISIN and nominal.
struct TRegistrarSecurity
{
    QString SecurityType;
    QString IssueCategory;
    QString SecTypeName;
    QString StateRegNum;
    QDate StateRegDate;
    QString IsinCode;
    QString NominalValue; // an exact decimal text, "." before the decimals; empty: none
    QString NominalCurrency;
};
QString RegistrarSecurityText(const TRegistrarSecurity &security);

} // namespace tarn
