#pragma once

#include <ownerlists/dbfimport/dbf_shareholder_import.h>
#include <ownerlists/dbfimport/owner_list_import_row.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tarn {

class TDBOrder62;

// What the import needs to know of the order besides its model.
struct TOwnerListImportSettings
{
    QString CurrencyCode;  // the list's currency
    QString InitiatorCode; // the depositor code of the order
    bool FillPayeeName = true;
    // The list's requisites are in a foreign currency: a client's go into a requisites row.
    bool ForeignCurrency = false;
};

// Turns the rows of an owner-list file into the clients, balances and blocks of the open owner
// list, replacing its register lists (the rests stay). The rows are checked against the order
// first (record date, depositor, currency, securities); questions and refusals go through the
// message service. A refusal or an error after the list was cleared returns the model to the
// state it had before the import, so a failed import changes nothing.
class TOwnerListImport final
{
public:
    TOwnerListImport(TDBOrder62 &model, TOwnerListImportSettings settings);
    ~TOwnerListImport();
    Q_DISABLE_COPY_MOVE(TOwnerListImport)

    // True when the list was replaced.
    bool Run(QList<TOwnerListImportRow> rows);
    // The refusal or question that ended the last run; '' after a success.
    const QString &LastMessage() const { return m_lastMessage; }

private:
    struct TProcessed
    {
        TOwnerListImportRow Row;
        int RegisterId = 0;
        int ShareholderId = 0;
        QString ClientCode;
    };

    bool refuse(const QString &text);
    bool checkFirstRow(const TOwnerListImportRow &row);
    bool checkRow(const TOwnerListImportRow &row);
    bool checkRestsPresent(const QList<TOwnerListImportRow> &rows);
    bool importRows(const QList<TOwnerListImportRow> &rows);
    bool importChangedClient(const TOwnerListImportRow &row);
    bool findOrCreateClient(const TOwnerListImportRow &row);
    QString newClientCode(const QString &key, const QList<const TProcessed *> &scanned) const;
    void fillClient(const TOwnerListImportRow &row);
    bool addBalance(const TOwnerListImportRow &row);
    void makeCurrent(int registerId, int shareholderId);

    TDBOrder62 &m_model;
    TOwnerListImportSettings m_settings;
    TDbfShareholderImporter m_importer;
    QDate m_recordDate;
    // The last fixing date read and its text: every row of a file carries the same one.
    QString m_fixDateText;
    QDate m_fixDate;
    QList<TProcessed> m_processed;
    QHash<QString, QList<int>> m_processedByOwner; // ownerImportKey -> indexes of m_processed
    QString m_lastMessage;
    // What every row is checked against, read once per run at the first row that needs it:
    // the rests' security codes, and whether the list takes currency requisites.
    std::optional<QSet<QString>> m_restCodes;
    std::optional<bool> m_currencyList;
    // The model's fields read or written per row, looked up once per set of fields of each
    // dataset (owner_list_import.cpp).
    struct TFields;
    std::unique_ptr<TFields> m_fields;
};

// A new owner code from key and the numbers already taken after key and one more character
// (the largest N gives key + "_" + (N + 1), or key + (N + 1) when that is longer than 12
// characters); '' when even that is too long.
QString MakeNewOwnerCode(const QString &key, qint64 largestTaken);
// The number after key and one character of code; 0 when code does not start so or the rest
// is no number.
qint64 OwnerCodeNumber(const QString &key, const QString &code);

} // namespace tarn
