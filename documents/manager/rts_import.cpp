#include "rts_import.h"

#include "agreement_orders.h"

#include <documents/lookups/system_params.h>
#include <foundation/db/pg_connection_params.h>
#include <foundation/db/statement.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/log_viewer.h>
#include <platform/core/exceptions.h>

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <tuple>
#include <utility>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- the connection -----------------------------------------------------------------------------

// The ODBC connection string of a file of the OLE DB provider for ODBC; empty for another file.
static QString rtsOdbcConnectionString(const TUDLFile &udl)
{
    if (!udl.FindValue(u"Provider"_s).value_or(QString()).startsWith(u"MSDASQL"_s,
                                                                     Qt::CaseInsensitive))
        return {};
    const QString properties = udl.FindValue(u"Extended Properties"_s).value_or(QString());
    if (!properties.trimmed().isEmpty())
        return properties;
    return u"DSN="_s + udl.FindValue(u"Data Source"_s).value_or(QString());
}

// Qt's ODBC driver takes a full connection string only when it names a driver or server;
// anything else it reads as the name of a DSN.
static void applyOdbcConnection(QSqlDatabase &db, const TUDLFile &udl, const QString &connection)
{
    QStringList items;
    SplitConnectionString(items, connection);
    bool full = false;
    QString dsn;
    for (const QString &item : items) {
        const QString key = item.section(u'=', 0, 0).trimmed().toUpper();
        if (key == u"DRIVER"_s || key == u"SERVER"_s)
            full = true;
        else if (key == u"DSN"_s)
            dsn = item.section(u'=', 1);
    }
    db.setDatabaseName(full || dsn.isEmpty() ? connection : dsn);
    if (const auto user = udl.FindValue(u"User ID"_s))
        db.setUserName(*user);
    if (const auto password = udl.FindValue(u"Password"_s))
        db.setPassword(*password);
}

TRtsConnection::TRtsConnection(const QString &udlFile)
{
    static QAtomicInt counter;
    m_name = u"tarn-rts-"_s + QString::number(counter.fetchAndAddRelaxed(1) + 1);
    const TUDLFile udl(udlFile);
    const QString odbc = rtsOdbcConnectionString(udl);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(odbc.isEmpty() ? u"QPSQL"_s : u"QODBC"_s,
                                                    m_name);
        try {
            if (odbc.isEmpty())
                ApplyPgConnectionParams(db, PgConnectionParamsFromUDL(udl));
            else
                applyOdbcConnection(db, udl, odbc);
        } catch (...) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw;
        }
        if (!db.open()) {
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw EDatabaseError(u"Нет соединения с БД: "_s + text);
        }
    }
    ConnectionRegistry().Opened(m_name, TConnectionPurpose::Additional);
}

TRtsConnection::~TRtsConnection()
{
    ConnectionRegistry().Remove(m_name);
}

// ---- the import ---------------------------------------------------------------------------------

TRtsImportLog ActionLogOfRtsImport()
{
    return {[] { ClearLogViewer(); }, [](const QString &line) { ShowLogLine(line); }};
}

QString RtsSettlementBankCorrAccount()
{
    return GetControlVar(u"SYS"_s, u"RTS_BANK_CORR_ACC"_s,
                         u"Корреспондентский счет расчетного банка депозитария (импорт из ЦЭД РТС)"_s,
                         u"00000000000000000000"_s, true);
}

QString RtsSettlementBankBIC()
{
    return GetControlVar(u"SYS"_s, u"RTS_BANK_BIC"_s,
                         u"БИК расчетного банка депозитария (импорт из ЦЭД РТС)"_s,
                         u"000000000"_s, true);
}

namespace {

// The exchange's agreements of the day. The day is bound (as two dates, so that an agreement
// time with hours still belongs to its day and a source that keeps times as texts compares
// them right), and the two registration codes of the basis are read apart and joined here:
// the exchange's dialect is not the workstation's.
constexpr char16_t kRtsAgreementsSql[] =
    u"select a.agrnum as deal_num, a.sparnm_c as contrag_c, a.bparnm_c as con_code, "
    "a.baccnb as sen_acc, a.saccnb as rec_acc, a.dealpr as pay_sum, a.paycur as pay_curr, "
    "a.srgagr, a.brgagr, b1.cor_acc as sen_cor, b2.cor_acc as rec_cor, a.issuec as sec_code, "
    "a.unitsn as quantity, a.srgacc, a.brgacc, a.settyp, a.regist_n, a.paydat_d, a.deldat_d, "
    "a.status, a.agrtime as deal_date from ((agr a left join bank b1 on b1.code = a.bbankn_c) "
    "left join bank b2 on b2.code = a.sbankn_c) "
    "where a.agrtime >= :day and a.agrtime < :next_day";

constexpr qint64 kRtsTakenStatus = 132120707;
constexpr qint64 kRtsTakenSettlement = 2;

// One agreement as read, the texts trimmed (fixed-width columns pad them).
struct TRtsAgreement
{
    QString DealNum, Seller, Buyer, SenAcc, RecAcc, PaySum, PayCurr, Basis, SenCor, RecCor,
        SecCode, SellerAcc, BuyerAcc, Registrar;
    qint64 Quantity = 0, SetType = 0, Status = 0;
    QDateTime PayDate, DeliveryDate, DealDate;

    bool Taken() const
    {
        return Status == kRtsTakenStatus && SetType == kRtsTakenSettlement &&
               Registrar == u"ЖВТ"_s && PayDate.isValid() && DeliveryDate.isValid() &&
               PayDate == DeliveryDate;
    }
};

QString rtsText(const QSqlQuery &query, const char *name)
{
    return query.value(QString::fromLatin1(name)).toString().trimmed();
}

// Integers read as 0 when null; a decimal text is cut to its whole part.
qint64 rtsInteger(const QSqlQuery &query, const char *name)
{
    const QString text = rtsText(query, name);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    return qint64(text.toDouble());
}

QDateTime rtsDateTime(const QSqlQuery &query, const char *name)
{
    const QVariant value = query.value(QString::fromLatin1(name));
    if (value.isNull())
        return {};
    QDateTime time = value.toDateTime();
    if (!time.isValid())
        time = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(value.toString().trimmed().left(19),
                                     u"yyyy-MM-dd hh:mm:ss"_s);
    return time;
}

// The payment sum as an exact decimal text with its kopecks: the text the source gives, not a
// binary fraction.
QString rtsAmount(const QSqlQuery &query, const char *name)
{
    const QVariant value = query.value(QString::fromLatin1(name));
    if (value.isNull())
        return {};
    QString text = value.toString().trimmed();
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (!isNumber)
        return {};
    // A floating column of the source reads as a double with its binary tail.
    if (value.typeId() == QMetaType::Double || text.contains(u'e', Qt::CaseInsensitive))
        return QString::number(number, 'f', 2);
    return text;
}

std::vector<TRtsAgreement> readAgreements(const QString &connectionName, const QDate &day)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    // Decimals as their texts: the payment sum keeps its kopecks exactly.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    RunStatement(query, QString::fromUtf16(kRtsAgreementsSql),
                 {{u"day"_s, day}, {u"next_day"_s, day.addDays(1)}});
    std::vector<TRtsAgreement> agreements;
    while (query.next()) {
        TRtsAgreement a;
        a.DealNum = rtsText(query, "deal_num");
        a.Seller = rtsText(query, "contrag_c");
        a.Buyer = rtsText(query, "con_code");
        a.SenAcc = rtsText(query, "sen_acc");
        a.RecAcc = rtsText(query, "rec_acc");
        a.PaySum = rtsAmount(query, "pay_sum");
        a.PayCurr = rtsText(query, "pay_curr");
        a.Basis = rtsText(query, "srgagr") + rtsText(query, "brgagr");
        a.SenCor = rtsText(query, "sen_cor");
        a.RecCor = rtsText(query, "rec_cor");
        a.SecCode = rtsText(query, "sec_code");
        a.Quantity = rtsInteger(query, "quantity");
        a.SellerAcc = rtsText(query, "srgacc");
        a.BuyerAcc = rtsText(query, "brgacc");
        a.SetType = rtsInteger(query, "settyp");
        a.Registrar = rtsText(query, "regist_n");
        a.PayDate = rtsDateTime(query, "paydat_d");
        a.DeliveryDate = rtsDateTime(query, "deldat_d");
        a.Status = rtsInteger(query, "status");
        a.DealDate = rtsDateTime(query, "deal_date");
        agreements.push_back(std::move(a));
    }
    return agreements;
}

// The workstation's code of an exchange code; empty when there is none.
QString rtsOwnCodeOf(const QString &sql, const QString &exchangeCode)
{
    TQuerySlot slot;
    slot.Open(sql, {{u"code"_s, exchangeCode}});
    return IsEmptyDS(slot.Query()) ? QString() : slot->Field(0)->AsString().trimmed();
}

// An account of the source, "<depository account>/<section>": the part before the first "/"
// and at most 17 characters from the second one after it.
std::pair<QString, QString> splitRtsAccount(const QString &account)
{
    const qsizetype slash = account.indexOf(u'/');
    if (slash < 0)
        return {account, QString()};
    return {account.left(slash), account.mid(slash + 2, 17)};
}

class TRtsImport
{
public:
    explicit TRtsImport(const TRtsImportLog &log)
        : m_log(log)
        , m_ownCode(GetOwnCode())
        , m_bankCorrAccount(RtsSettlementBankCorrAccount())
        , m_bankBIC(RtsSettlementBankBIC())
    {}

    // The order of the agreement, or 0 when one on its basis is there.
    int Take(const TRtsAgreement &a);

private:
    void warn(const QString &text) { m_log.Line(u"[Предупреждение] "_s + text); }

    const TRtsImportLog &m_log;
    QString m_ownCode;
    QString m_bankCorrAccount;
    QString m_bankBIC;
};

int TRtsImport::Take(const TRtsAgreement &a)
{
    const QString number = u"RTS"_s + a.DealNum.right(13);
    if (GetSQLValueFmt(u"select count(*) from order170 where deal_num = :number"_s,
                       {{u"number"_s, number}})
            .toInt() != 0) {
        warn(u"Поручение на основе договора с номером "_s + a.DealNum +
             u" уже существует. Договор пропущен."_s);
        return 0;
    }
    TAgrFields f;
    f.deponent1 = a.Seller;
    f.deponent2 = a.Buyer;
    QString orderType = u"16/3"_s;
    const QString personSql = u"select person_code from persons where rts_code = :code"_s;
    const QString seller = rtsOwnCodeOf(personSql, a.Seller);
    if (seller.isEmpty()) {
        f.contrag_c = a.Seller;
        warn(u"В договоре № "_s + a.DealNum + u" не найден код продавца в кодировке ЖВТ."_s);
    } else {
        f.contrag_c = seller;
        if (seller == m_ownCode) {
            orderType = u"16/2"_s;
            f.deponent1 = seller;
        } else {
            f.deponent2 = seller;
        }
    }
    const QString buyer = rtsOwnCodeOf(personSql, a.Buyer);
    if (buyer.isEmpty()) {
        f.con_code = a.Buyer;
        warn(u"В договоре № "_s + a.DealNum + u" не найден код покупателя в кодировке ЖВТ."_s);
    } else {
        f.con_code = buyer;
        (orderType == u"16/2"_s ? f.deponent2 : f.deponent1) = buyer;
    }
    const QString security =
        rtsOwnCodeOf(u"select security_c from securities where rts_code = :code"_s, a.SecCode);
    if (security.isEmpty()) {
        f.sec_code = a.SecCode;
        warn(u"В договоре № "_s + a.DealNum + u" не найден код бумаги в кодировке ЖВТ."_s);
    } else {
        f.sec_code = security;
    }
    std::tie(f.dep_acc_c, f.sec_c) = splitRtsAccount(a.SellerAcc);
    std::tie(f.cor_acc_c, f.cor_sec_c) = splitRtsAccount(a.BuyerAcc);
    const QDateTime now = QDateTime::currentDateTime();
    f.createdate = now;
    f.execute_dt = now;
    f.expirat_dt = QDateTime(now.date(), QTime(23, 59, 59));
    f.pay_sum = a.PaySum;
    f.deal_num = number;
    f.deal_date = a.DealDate.isValid() ? QDateTime(a.DealDate.date(), QTime(0, 0)) : QDateTime();
    f.pay_curr = a.PayCurr;
    f.base_on = a.Basis;
    f.sen_acc = a.SenAcc;
    f.rec_acc = a.RecAcc;
    if (a.SenCor == m_bankCorrAccount)
        f.sen_bic = m_bankBIC;
    else
        warn(u"Договор № "_s + a.DealNum + u" содержит неверный Коррсчет банка отправителя."_s);
    if (a.RecCor == m_bankCorrAccount)
        f.rec_bic = m_bankBIC;
    else
        warn(u"Договор № "_s + a.DealNum + u" содержит неверный Коррсчет банка получателя."_s);
    f.quantity = a.Quantity;
    // The order's own transaction: its number is drawn before it and given back on rollback.
    const int docId = CreateOrderFromAgreement(f, orderType);
    m_log.Line(u"Договор № "_s + a.DealNum + u" загружен."_s);
    return docId;
}

} // namespace

QList<int> ImportAgreementsFromRTS(const QString &connectionName, const QDate &day,
                                   const TRtsImportLog &log)
{
    if (log.Clear)
        log.Clear();
    const std::vector<TRtsAgreement> agreements = readAgreements(connectionName, day);
    // Every agreement runs the same statements: each is prepared once for the day.
    TKeptStatementsScope keptStatements;
    TRtsImport import(log);
    QList<int> made;
    bool anyTaken = false;
    for (const TRtsAgreement &agreement : agreements) {
        if (!agreement.Taken())
            continue;
        anyTaken = true;
        if (const int docId = import.Take(agreement))
            made << docId;
    }
    if (!anyTaken)
        log.Line(u"[Предупреждение] Нет договоров для переноса."_s);
    return made;
}

} // namespace tarn
