/*
 * Loads the orders of an opened DBF file into the document store, record by record. Run decides
 * where an order begins; startOrder then checks it and writes its document, orders row and body
 * row, and m_rows adds the details of that record and the ones that follow. m_orderType is shared
 * state: startOrder sets it, and the cached descriptor and body table are looked up by it. Orders
 * already stored or refused are logged and left out, and Run returns the ids of the documents it
 * made.
 */
#include "dbf_order_load.h"

#include "dbf_record_values.h"

#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/text_utils.h>

#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The newest descriptor of the type in the format; null when there is none.
static QVariant dbfOrderDescOf(const QString &orderType, int format)
{
    // Sorting by falling id puts the newest descriptor first, so only the first row is read.
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select order_desc_id from order_descriptors "
                                 "where order_type_id = :type and template_id = :format "
                                 "order by order_desc_id desc"_s,
                                 {{u"type"_s, orderType}, {u"format"_s, format}});
    return query.Eof() ? QVariant() : QVariant(query.Field(0)->AsInteger());
}

// The field objects are looked up once and read again on each record as the dataset moves.
TDbfOrderLoad::TDbfOrderLoad(TDataSet &dbf, int format, const TOrderLoadLog &log,
                             QList<QByteArray> signatures, TKeptStatementsScope &kept)
    : m_dbf(dbf)
    , m_format(format)
    , m_log(log)
    , m_kept(kept)
    , m_typeField(dbf.FindField(u"order_t_id"_s))
    , m_numberField(dbf.FindField(u"contr_d_id"_s))
    , m_contragentField(dbf.FindField(u"contrag_c"_s))
    , m_rows(dbf, format, std::move(signatures), kept)
{}

// Reads the database once per order type and keeps the answer, null included. m_orderType has to
// be set before the call.
const QVariant &TDbfOrderLoad::orderDesc()
{
    auto it = m_orderDescs.find(m_orderType);
    if (it == m_orderDescs.end())
        it = m_orderDescs.emplace(m_orderType, dbfOrderDescOf(m_orderType, m_format)).first;
    return it->second;
}

// Cached by order type alone, which is enough because the format is the same for the whole load.
const QString &TDbfOrderLoad::bodyTable()
{
    auto it = m_bodyTables.find(m_orderType);
    if (it == m_bodyTables.end())
        it = m_bodyTables.emplace(m_orderType, GetDBFBodyTable(m_format, m_orderType)).first;
    return it->second;
}

// Looked up at first need, not in the constructor, so a load that never reaches a date does not
// ask for the column.
const TField &TDbfOrderLoad::createDate()
{
    if (!m_createDateField)
        m_createDateField = &m_dbf.FieldByName(u"createdate"_s);
    return *m_createDateField;
}

// An order already there is not loaded again; a registration in the file is carried over to it.
bool TDbfOrderLoad::skipExisting(const QString &number)
{
    // The same number counts as the same order only within one calendar day and for the same
    // contragent. An order of 5 March 14:30 is sought from 5 March 00:00 up to, but not including,
    // 6 March 00:00, so the time of day does not matter.
    const QDate day = createDate().AsDateTime().date();
    const QVariantList found =
        m_kept.Column(u"select doc_id from orders where contr_d_id = :number and createdate >= :day "
                      "and createdate < :next_day and coalesce(contrag_c, '') = :contragent"_s,
                      {{u"number"_s, number},
                       {u"day"_s, LocalWallTime(day, QTime(0, 0))},
                       {u"next_day"_s, LocalWallTime(day.addDays(1), QTime(0, 0))},
                       {u"contragent"_s, DbfFieldText(m_contragentField)}});
    // Only a single match is taken for the existing order; with none or several the record goes on
    // to be loaded.
    if (found.size() != 1)
        return false;
    const int docId = found.first().toInt();
    const TField &regDate = m_dbf.FieldByName(u"reg_dt"_s);
    if (regDate.IsNull() || regDate.AsString().trimmed().isEmpty()) {
        m_log.Line(u"[Предупреждение] Поручение с номером "_s + number +
                   u" уже существует. Поручение пропущено."_s);
        return true;
    }
    // An empty reg_n or rejected in the file is written as null and replaces what the order had.
    ExecSQLFmt(u"update orders set reg_dt = :reg_dt, reg_n = :reg_n, rejected = :rejected "
               "where doc_id = :doc_id"_s,
               {{u"reg_dt"_s, regDate.AsDateTime()},
                {u"reg_n"_s, DbfRecordTextOrNull(m_dbf, u"reg_n"_s)},
                {u"rejected"_s, DbfRecordTextOrNull(m_dbf, u"rejected"_s)},
                {u"doc_id"_s, docId}});
    m_log.Line(u"По поручению "_s + DbfRecordText(m_dbf, u"order_t_id"_s) + u" c номером "_s +
               number + u" регистрационные номера перенесены."_s);
    const QString storedType =
        GetSQLValueFmt(u"select od.order_type_id from orders o, order_descriptors od "
                       "where o.doc_id = :doc_id and od.order_desc_id = o.order_desc_id"_s,
                       {{u"doc_id"_s, docId}})
            .toString();
    // A differing type is only reported: the registration has already been carried over and the
    // record is still skipped.
    if (storedType != m_orderType)
        m_log.Line(u"[Ошибка] У поручения c номером "_s + number + u" изменен тип операции!"_s);
    return true;
}

// Logs the reason itself, so the caller only has to skip. The characters are checked first, and a
// number failing both checks gets one message. Fifteen characters pass, sixteen are refused.
bool TDbfOrderLoad::numberRefused(const QString &number)
{
    const QString head = u"[Ошибка] Поручение № "_s + number + u" не загружено. \r"_s;
    if (!IsValidDocNumber(number)) {
        m_log.Line(head +
                   u"Исходящий номер документа может содержать только следующие символы: \r"
                   "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()'+:?\r\n"_s);
        return true;
    }
    if (number.size() > 15) {
        m_log.Line(head + u"Номер поручения должен содержать не более 15-и символов."_s);
        return true;
    }
    return false;
}

// The first record of an order: its documents, orders and body rows, unless the order is
// skipped (false).
bool TDbfOrderLoad::startOrder(int recordNo)
{
    // Must come first: orderDesc and bodyTable look up by m_orderType.
    m_orderType = DbfFieldText(m_typeField);
    if (orderDesc().isNull()) {
        AbortWithMessage(u"Несоответствие кода операции "_s + m_orderType + u" и формата файла!"_s);
    }
    const QString number = DbfFieldText(m_numberField);
    if (number.isEmpty()) {
        m_log.Line(u"[Ошибка] Отсутствует исходящий номер у поручения, сохраненного в записи № "_s +
                   QString::number(recordNo) + u" Поручение пропущено."_s);
        return false;
    }
    // Comes before the format and number checks, so a registration still reaches a stored order
    // whose number would now be refused.
    if (skipExisting(number))
        return false;
    if (m_format < kFirstDbfOrderFormat || m_format > kLastDbfOrderFormat) {
        AbortWithMessage(u"В данный момент поручение с форматом "_s + QString::number(m_format) +
                         u" не загружается!"_s);
    }
    // Asked for once, when the first order gets this far, and then kept for the whole file.
    if (!m_importStatus)
        m_importStatus = GetImportDocStatus();
    const TDocStatus status = *m_importStatus;
    // Documents stored with status dsImport keep their number unchecked.
    if (status != TDocStatus::dsImport && numberRefused(number))
        return false;
    // The document comes first because its id keys the change log, the orders row and the body
    // row.
    const int docId = InsertDocument(u"ORDER"_s, number, status, createDate().AsDateTime());
    AddChangeLog(docId, SettingsStore() ? SettingsStore()->GetInt(u"UserID"_s) : 0, u"CREATEDOC"_s,
                 {}, {}, {}, {}, {});
    const TDbfOrderRows::TOrder order{docId, m_orderType, orderDesc()};
    m_rows.Append(u"orders"_s, order, true);
    m_rows.Append(bodyTable(), order, true);
    // Added only after the rows are written; Run takes the last id as the current order.
    m_made << docId;
    return true;
}

QList<int> TDbfOrderLoad::Run()
{
    const TDbfOrderFormat &format = DbfOrderFormatOf(m_format);
    // Also null when the file lacks the key column; then, as with a format without a key, each
    // record starts an order.
    const TField *key = format.Key ? m_dbf.FindField(QString::fromUtf16(format.Key)) : nullptr;
    const bool payRequests = format.Detail == TDbfDetail::PayReq;
    QString lastKey;
    QString requestSecId;
    bool skipped = false;
    int recordNo = 0;
    for (m_dbf.First(); !m_dbf.Eof(); m_dbf.Next()) {
        ++recordNo;
        // The first record has no predecessor, and an empty key would otherwise equal the empty
        // lastKey and start nothing.
        bool newOrder = recordNo == 1;
        if (key) {
            const QString keyText = key->AsString();
            // Only neighbouring records are compared: keys A, A, B start orders at records 1 and
            // 3, while A, B, A start three.
            newOrder = newOrder || keyText != lastKey;
            lastKey = keyText;
        } else {
            newOrder = true;
        }
        bool samePayReq = false;
        const QString secId = payRequests ? DbfRecordText(m_dbf, u"sec_id"_s) : QString();
        if (newOrder) {
            // Stays set until the next order starts, so the later records of a skipped order are
            // dropped with it.
            skipped = !startOrder(recordNo);
            requestSecId = secId;
        } else if (payRequests) {
            // A record goes on with the current payment request when it names the record that
            // opened it, as the export writes "Sec_ID".
            samePayReq = secId == requestSecId;
            // With sec_id 5, 5, 7 in one order, the second record continues the request and the
            // third opens a new one, after which 7 is the value compared.
            if (!samePayReq)
                requestSecId = secId;
        }
        if (skipped)
            continue;
        // m_made cannot be empty here: skipped is false only after startOrder has added the
        // order's id.
        m_rows.AppendDetails({m_made.last(), m_orderType, orderDesc()}, newOrder, samePayReq);
        if (newOrder) {
            m_log.Line(u"Поручение с кодом операции "_s + DbfFieldText(m_typeField) +
                       u" загружено под номером "_s + DbfFieldText(m_numberField) + u'.');
        }
    }
    m_log.Line(u"Обработка файла завершена."_s);
    return m_made;
}

} // namespace tarn
