#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tarn {

// The exchange's database of a trading day's agreements, reached through a connection file
// the user picks: a file whose provider is the OLE DB provider for ODBC ("MSDASQL...") opens
// its ODBC source ("Extended Properties", else the "Data Source" as a DSN) through Qt's ODBC
// driver, any other is read as a PostgreSQL connection file. The connection is the caller's
// own, recorded in ConnectionRegistry() while open and removed when the object goes. The
// login is taken from the file; it is never logged or shown.
class TRtsConnection final
{
public:
    // Opens it; throws EDatabaseError with the driver's text (nothing stays registered), or
    // the reader's exception for a file that cannot be read.
    explicit TRtsConnection(const QString &udlFile);
    ~TRtsConnection();
    Q_DISABLE_COPY_MOVE(TRtsConnection)

    const QString &Name() const { return m_name; }

private:
    QString m_name;
};

// Where the running account of an import goes: the action log window by default.
struct TRtsImportLog
{
    std::function<void()> Clear;
    std::function<void(const QString &line)> Line;
};
TRtsImportLog ActionLogOfRtsImport();

// Creates the orders 16/2 and 16/3 of the exchange agreements of the day read on the named
// connection (one of its own: TRtsConnection). Each agreement taken becomes one order in a
// transaction of its own on the calling thread's data module; a failure rolls that agreement
// back and ends the import with the error (the agreements loaded before stay). Every value
// read from the exchange, and the own code, is bound. Answers the orders made, in the order
// read. GUI thread.
QList<int> ImportAgreementsFromRTS(const QString &connectionName, const QDate &day,
                                   const TRtsImportLog &log = ActionLogOfRtsImport());

// The depository's settlement bank, against which the import checks the correspondent
// accounts of the agreements (system parameters of group "SYS", created with placeholders).
QString RtsSettlementBankCorrAccount();
QString RtsSettlementBankBIC();

} // namespace tarn
