/*
 * Applies a depository's receipt notice, a DBF table or an XML document, to the orders it answers.
 * CanImport opens the file in the reader member and Import pulls records from that same open
 * reader, so both must run on one object and in that order. A record that carries an order number
 * and an outcome is matched to an order by FindOrder, and applyRecord then writes the registration
 * data, tries the status transition and links the notice. When no record of the notice finds an
 * order, Import logs an error and moves the files to the target directory.
 */
#include "order_importer.h"

#include "doc_importers.h"
#include "importer_file_checks.h"
#include "importer_log.h"

#include <exchange/incoming/file_list.h>

#include <documents/codes/doc_codes.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_locale.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/text/rus_dates.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <xml/xml_file_head.h>

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A date of the XML notice read as the program reads dates: day, month and year of
// "yyyy-MM-dd" with or without leading zeros ("2008-5-14"), and the time after a blank when one
// is written ("10:30:00" or "10:30"); none is midnight. Anything else throws EConvertError
// naming the element: the run parks the package and its log tells which date was wrong.
static QDateTime orderImpDate(const QString &element, const QString &text)
{
    // "2008-5-14 10:30" splits at the first blank into the date "2008-5-14" and the time "10:30".
    // Without a blank the time part is empty and the preset midnight stands.
    const QString trimmed = text.trimmed();
    const std::optional<QDate> date = TextToDate(trimmed.section(u' ', 0, 0), u"yyyy-MM-dd");
    const QString timeText = trimmed.section(u' ', 1).trimmed();
    QTime time(0, 0);
    if (!timeText.isEmpty()) {
        // "10:30" fails the format with seconds, so the shorter one is tried next; if both fail
        // the time stays invalid and is refused below together with a bad date.
        time = QTime::fromString(timeText, u"H:m:s"_s);
        if (!time.isValid())
            time = QTime::fromString(timeText, u"H:m"_s);
    }
    if (!date || !time.isValid())
        throw EConvertError(u"В уведомлении о приеме (отказе) к исполнению неверная дата "
                            u"в элементе %1: «%2»"_s.arg(element, text));
    return WallClockDateTime(*date, time);
}

TReceiptReader::TReceiptReader() = default;
TReceiptReader::~TReceiptReader() = default;

// The fields of a notice table, all of which its header names.
static bool receiptDbfHeaderIsNotice(const QString &fileName)
{
    static const char16_t *const kNoticeFields[] = {
        u"order_t_id", u"contr_d_id", u"deposit_c", u"createdate",
        u"reg_n",      u"reg_dt",     u"rejected"};
    try {
        // The header alone: any received file is asked, of any size.
        const TDbfReader header(fileName, TDbfCodePage::Windows1251);
        // One absent column is enough to reject the table. The column contrag_c, which nextDbf
        // reads too, is not demanded here; without it the initiator code is simply empty.
        return std::all_of(std::begin(kNoticeFields), std::end(kNoticeFields),
                           [&header](const char16_t *field) {
                               return header.FieldIndex(QString::fromUtf16(field)) >= 0;
                           });
    } catch (const Exception &) {
        // A file that cannot be read as DBF ends here as a plain "no", which lets Open go on to
        // try the XML form.
        return false;
    }
}

bool TReceiptReader::Open(const QString &fileName)
{
    // The reader is reused from file to file, so the former table and both flags must go before a
    // new file is tried.
    Close();
    if (receiptDbfHeaderIsNotice(fileName)) {
        m_dbf = OpenDBFFile(fileName, TDbfCodePage::Windows1251);
        if (m_dbf) {
            // nextDbf reads the current row and then steps on, so the cursor has to stand on the
            // first row before the first call.
            m_dbf->First();
            return true;
        }
    }
    // Streamed first: any received file is asked, and only a notice is loaded whole.
    if (XmlFileHasElementPath(fileName, {u"Document"_s, u"reg_no"_s}) &&
        LoadXmlQuietly(m_xml, fileName) &&
        m_xml.NodeExists(m_xml.GetDocumentElement(), u"Document/reg_no"_s)) {
        m_xmlMode = true;
        return true;
    }
    return false;
}

void TReceiptReader::Close()
{
    // The loaded XML stays in m_xml, but with the mode flag down Next turns to the DBF branch,
    // which finds no table and returns false.
    m_dbf.reset();
    m_xmlMode = false;
    m_recordRead = false;
}

bool TReceiptReader::Next(TReceiptRecord &record)
{
    // The record is emptied even when no further one follows, which is why Import keeps its own
    // copy of the last one.
    record = TReceiptRecord();
    return m_xmlMode ? nextXml(record) : nextDbf(record);
}

bool TReceiptReader::nextXml(TReceiptRecord &record)
{
    if (m_recordRead)
        return false;
    // Set before the dates are parsed: if one of them throws, another call does not deliver the
    // same record again.
    m_recordRead = true;
    const TXMLNode document = m_xml.SelectNode(m_xml.GetDocumentElement(), u"Document"_s);
    auto text = [&](const char16_t *name) {
        return m_xml.GetNodeValue(document, QString::fromUtf16(name), false);
    };
    record.RegNo = text(u"reg_no").trimmed();
    record.ContragentDocId = text(u"contragent_doc_id");
    record.RejectText = text(u"abort_cause");
    // The code is added even when the cause is empty. A code 12 alone gives " [Abort code 12]", a
    // text that is not empty, and so the record counts as a refusal.
    if (const QString abortCode = text(u"abort_code"); !abortCode.isEmpty())
        record.RejectText += u" [Abort code %1]"_s.arg(abortCode);
    record.InitiatorCode = text(u"person_code");
    // A refusal may come without a registration date, and an empty text would make orderImpDate
    // throw, so the date is parsed only beside a number. The creation date is needed in either
    // case, since the order is searched by it.
    if (!record.RegNo.isEmpty())
        record.RegDate = orderImpDate(u"reg_date"_s, text(u"reg_date"));
    record.CreateDate = orderImpDate(u"create_date"_s, text(u"create_date"));
    record.DepositoryCode = text(u"depository_code");
    return true;
}

bool TReceiptReader::nextDbf(TReceiptRecord &record)
{
    if (!m_dbf || m_dbf->Eof())
        return false;
    auto text = [&](const char16_t *name) {
        // A column the table lacks reads as empty text, the same as an empty value.
        const TField *field = m_dbf->FindField(QString::fromUtf16(name));
        return field ? field->AsString() : QString();
    };
    record.RegNo = text(u"reg_n");
    record.ContragentDocId = text(u"contr_d_id");
    record.RejectText = text(u"rejected");
    record.InitiatorCode = text(u"contrag_c");
    // The same condition by which Import decides that a row is an answer. Other rows leave with
    // unset dates, which does no harm as long as Import skips them; change both places together.
    if (!record.ContragentDocId.isEmpty() &&
        (!record.RegNo.isEmpty() || !record.RejectText.isEmpty())) {
        record.RegDate = m_dbf->FieldByName(u"reg_dt"_s).AsDateTime();
        record.CreateDate = m_dbf->FieldByName(u"createdate"_s).AsDateTime();
    }
    m_dbf->Next();
    return true;
}

// ---------------------------------------------------------------------------------------------

bool TOrderImporter::CanImport(const TFileList &files)
{
    if (files.Count() != 1)
        return false;
    // On success the reader stays open with its cursor at the start, ready for Import.
    m_fileName = files[0];
    return m_reader.Open(m_fileName);
}

int TOrderImporter::FindOrder(const TReceiptRecord &record)
{
    // The client depository's own code marks an answer about a direction order.
    const bool direction =
        record.DepositoryCode.compare(u"QVT000CLI000"_s, Qt::CaseInsensitive) == 0;
    TQuerySlot slot;
    // The two searches differ by one word: "od.order_type_id in (...)" for a direction order, "not
    // od.order_type_id in (...)" otherwise. The creation time is dropped and only the day is
    // compared.
    TQVTQuery &query = slot.Open(
        u"select d.doc_id from documents d, orders o, order_descriptors od "
        u"where o.doc_id = d.doc_id and o.order_desc_id = od.order_desc_id "
        u"and o.createdate = :createdate and d.doc_type = 'ORDER' and d.doc_num = :doc_num "
        u"and o.contrag_c = :contrag_c and "_s +
            (direction ? QString() : u"not "_s) + u"od.order_type_id in ("_s +
            GetDirectionOrderTypesSQL() + u')',
        {{u"createdate"_s, record.CreateDate.date()},
         {u"doc_num"_s, record.ContragentDocId},
         {u"contrag_c"_s, record.InitiatorCode}});
    return query.Eof() ? -1 : query.FieldByName(u"doc_id"_s).AsInteger();
}

void TOrderImporter::LinkAnswerFile(int orderDocId, qint64 fileId)
{
    // Deleting first keeps one answer link per order; links of other relation types are not
    // touched.
    ExecSQLFmt(u"delete from doc_file where doc_id = :doc_id and relation_type = 'ANS_ORDER'"_s,
               {{u"doc_id"_s, orderDocId}});
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               u"values (:doc_id, :file_id, 'ANS_ORDER')"_s,
               {{u"doc_id"_s, orderDocId}, {u"file_id"_s, fileId}});
}

// An order whose status the notice's row does not start from keeps it, unlinked and as read
// as it was; the run's log says why nothing moved.
static void orderImpLogStatusKept(TReceiveContext *context, int orderDocId)
{
    LogImportLine(context, u"Поручение № %1 осталось в состоянии \"%2\""_s.arg(
                                GetDocNum(orderDocId), GetDocStatusDescription(orderDocId)));
}

void TOrderImporter::applyRecord(int orderDocId, const TReceiptRecord &record, qint64 fileId)
{
    // The reason decides: a record with both a number and a reason is a refusal, though its number
    // is still stored.
    const bool refused = !record.RejectText.isEmpty();
    RaiseAgreementStatus(GetAgreementDocId(orderDocId), !refused, true);
    const bool registered = !record.RegNo.isEmpty();
    QVariantMap binds{{u"reg_n"_s, registered ? QVariant(record.RegNo) : QVariant()},
                      {u"reg_dt"_s, registered ? QVariant(record.RegDate) : QVariant()},
                      {u"doc_id"_s, orderDocId}};
    if (refused) {
        // A reason longer than 254 characters loses its tail here.
        binds.insert(u"rejected"_s, record.RejectText.left(254));
        ExecSQLFmt(u"update orders set reg_n = :reg_n, reg_dt = :reg_dt, rejected = :rejected "
                   u"where doc_id = :doc_id"_s,
                   binds);
    } else {
        // An acceptance also clears the reason left by an earlier refusal.
        ExecSQLFmt(u"update orders set reg_n = :reg_n, reg_dt = :reg_dt, rejected = null "
                   u"where doc_id = :doc_id"_s,
                   binds);
    }
    // A refusal moves only an order waiting for confirmation; an acceptance any order not
    // executed yet (the transition table's rows).
    if (!RunDocTransition(orderDocId, refused ? TDocTransition::NoticeRefused
                                              : TDocTransition::NoticeAccepted)) {
        // By now the registration data is already in the order; what is skipped is the link, the
        // action entry and the unread mark.
        orderImpLogStatusKept(Context, orderDocId);
        return;
    }
    LinkAnswerFile(orderDocId, fileId);
    AddAction(u"imp_order"_s, true,
              refused ? u"Установлено состояние \"Отказано в приеме\""_s
                      : u"Установлено состояние \"принято к исполнению\""_s);
    SetDocRead(orderDocId, false);
}

void TOrderImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    m_fileName = files[0];
    bool applied = false;
    TReceiptRecord record;
    TReceiptRecord last;
    while (m_reader.Next(record)) {
        // Next clears the record when it runs out, so the closing message needs this copy.
        last = record;
        if (record.ContragentDocId.isEmpty() ||
            (record.RegNo.isEmpty() && record.RejectText.isEmpty()))
            continue;
        const int orderDocId = FindOrder(record);
        // A row without an order is passed over silently; an error is logged only if the whole
        // notice matched nothing.
        if (orderDocId == -1)
            continue;
        // Set before the record is applied, so an order that keeps its status still counts as
        // found and the notice is not moved away as unmatched.
        applied = true;
        applyRecord(orderDocId, record, files.GetFileID(0));
    }
    // The table is released before MoveToTargetDir handles its file.
    m_reader.Close();
    if (applied)
        return;
    LogImportError(Context,
                   !last.RegNo.isEmpty() || !last.RejectText.isEmpty()
                       ? u"В базе Zozada не найдено поручение, по которому пришло уведомление о "
                         u"приеме (отказе) к исполнению."_s
                       : u"Нет рег. номеров ЖВТ и причины отказа"_s);
    MoveToTargetDir(files);
}

QString TOrderImporter::GetTargetDir()
{
    return TargetDirSetting(u"OrdersImportDir"_s, u"Import/Уведомления о регистрации"_s);
}

QString TOrderImporter::GetCaption()
{
    return u"Уведомление о приеме (отказе) к исполнению"_s;
}

} // namespace tarn
