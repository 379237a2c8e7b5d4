/*
 * Asks the depository about accepted orders or for certificates, by one of two routes. When the
 * active sender works through the web service, an order-state request is a direct call per order,
 * and each answer is written to its order at once. Otherwise the request becomes an XML file,
 * which is filed as a new document with its links in one transaction and then prepared for
 * sending. RegisterRequests has to run first: it supplies the preparation step and gives the
 * online monitor the function its thread calls for order states.
 */
#include "requests.h"

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/filestore/file_store_temp.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_rows.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/outgoing/ws_order_sender.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/ws_errors.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/services/oper_mode.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <xml/xml_doc_helper.h>

#include "online_monitor.h"

#include <QDir>
#include <QUrl>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kNoAcceptedOrders[] = u"Нет поручений в состоянии \"Принят к исполнению\".";
constexpr char16_t kNoRightsToPrepare[] =
    u"Не удалось отправить запрос в ЖВТ. Недостаточно прав для подготовки документа к отправке. "
    "\nВы можете выбрать категорию документов \"Файлы\" и вручную подписать запрос и отправить "
    "его в ЖВТ.";

// Tells a run with a user at the screen from the background modes. Order-state requests ask for
// consent only here, and a refused preparation becomes a system message elsewhere.
bool userMode()
{
    return GetOperMode() == TOperMode::USER;
}

// An order accepted for execution, as both order-state paths ask about it.
struct TAcceptedOrder
{
    // The XML request is filled from RegN, RegDt, DepositC and ContragC. The web service route
    // asks by DepositC and RegN, and needs DocId, DocNum and DocDate to log and act on the answer.
    int DocId = 0;
    QString DocNum;
    QDateTime DocDate;
    QString RegN;
    QDateTime RegDt;
    QString DepositC;
    QString ContragC;
};

// Copies the rows out and closes the query before returning, so no cursor stays open while the
// user is asked, the service is called or the orders are changed in transactions of their own.
std::vector<TAcceptedOrder> readAcceptedOrders()
{
    std::vector<TAcceptedOrder> orders;
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(
        u"select d.doc_id, d.doc_num, d.doc_date, o.reg_n, o.reg_dt, o.deposit_c, o.contrag_c "
        "from documents d inner join orders o on d.doc_id = o.doc_id "
        "where d.doc_status = :status and d.keep_status = :keep order by d.doc_id"_s,
        {{u"status"_s, u"ACCEPT"_s}, {u"keep"_s, u"WORK"_s}});
    PreScan(&rows);
    while (Scan(rows)) {
        orders.push_back({rows.FieldByName(u"doc_id"_s).AsInteger(),
                          rows.FieldByName(u"doc_num"_s).AsString(),
                          rows.FieldByName(u"doc_date"_s).AsDateTime(),
                          rows.FieldByName(u"reg_n"_s).AsString(),
                          rows.FieldByName(u"reg_dt"_s).AsDateTime(),
                          rows.FieldByName(u"deposit_c"_s).AsString(),
                          rows.FieldByName(u"contrag_c"_s).AsString()});
    }
    rows.Close();
    return orders;
}

// The accepted orders the user agrees to ask about: none when there are none (told in the mode
// USER) or the user declines; the background modes neither tell nor ask.
std::vector<TAcceptedOrder> confirmedAcceptedOrders()
{
    std::vector<TAcceptedOrder> orders = readAcceptedOrders();
    // The list may be empty here too, so callers check for that themselves.
    if (!userMode())
        return orders;
    if (orders.empty()) {
        LogWarningMsg(QString::fromUtf16(kNoAcceptedOrders));
        return {};
    }
    const QString question =
        u"Сформирован запрос о состоянии исполнения %1 поручений(ия).\rОтправить запрос в ЖВТ?"_s
            .arg(orders.size());
    if (!LogYesNoMsg(question))
        return {};
    return orders;
}

// An answer of the service only moves an order when it came over a verified connection: over
// plain http anyone on the way could declare the depositor's orders unknown.
bool authenticatedService()
{
    // Only the scheme of the setting is looked at, in any letter case; an empty setting counts as
    // not authenticated.
    return QUrl(SettingsStore()->GetStr(u"WS_URL"_s)).scheme().compare(u"https"_s,
                                                                      Qt::CaseInsensitive) == 0;
}

// Empty until RegisterRequests fills it. The assignment takes no lock, so it has to be finished
// before another thread calls SendRequest.
TRequestParts &installedParts()
{
    static TRequestParts parts;
    return parts;
}

} // namespace

// ---- TRequestFile

struct TRequestFile::TFolder
{
    // Owns the directory of the saved request; the directory goes when this object does.
    std::unique_ptr<QTemporaryDir> Dir = MakeFileStoreTempDir();
};

TRequestFile::TRequestFile(const QString &rootName)
    : m_doc(std::make_unique<TXMLDocHelper>())
{
    m_doc->NewDocument(rootName, false, false);
}

// Defined here, after TFolder, because destroying the folder member needs the complete type.
TRequestFile::~TRequestFile() = default;

// An unknown kind throws, and as the TTarnRequest constructor calls this, no request object comes
// into being for it.
std::unique_ptr<TRequestFile> TRequestFile::CreateRequestFile(int kind)
{
    switch (kind) {
    case int(TRequestKind::OrderState):
        return std::make_unique<TOrderStateRequestFile>();
    case int(TRequestKind::Certificates):
        return std::make_unique<TCertificateRequestFile>();
    default:
        throw Exception(u"TRequestFile.CreateRequestFile: ambiguous RequestType"_s);
    }
}

// The folder is made at the first save, so a request with nothing to ask, or one the user
// declined, creates none. The returned path is good only while this object lives.
QString TRequestFile::Save(const QString &fileName)
{
    if (!m_folder)
        m_folder = std::make_unique<TFolder>();
    const QString path = QDir(m_folder->Dir->path()).filePath(fileName);
    m_doc->SaveToFile(path);
    return path;
}

TOrderStateRequestFile::TOrderStateRequestFile()
    : TRequestFile(u"request"_s)
{}

// An empty result means there is nothing to send. The orders are read and confirmed before the XML
// is touched. Elements are appended to the document opened in the constructor, so call this once
// per object: a second successful call would add another condition_of_execution block.
QString TOrderStateRequestFile::Prepare()
{
    const std::vector<TAcceptedOrder> orders = confirmedAcceptedOrders();
    if (orders.empty())
        return {};
    TXMLDocHelper &doc = Doc();
    const TXMLNode root = doc.GetDocumentElement();
    TXMLDocHelper::SetAttribute(root, u"state"_s, u"ORIG_TO_QVT"_s);
    const TXMLNode condition = doc.AppendElement(root, u"condition_of_execution"_s);
    for (const TAcceptedOrder &order : orders) {
        const TXMLNode item = doc.AppendElement(condition, u"doc"_s);
        doc.AppendElement(item, u"doc_reg_num"_s).SetText(order.RegN);
        const TXMLNode date = doc.AppendElement(item, u"doc_reg_date"_s);
        TXMLDocHelper::SetNodeDateTime(doc.AppendElement(date, u"DtTm"_s), order.RegDt);
        doc.AppendElement(item, u"deposit_c"_s).SetText(order.DepositC);
        doc.AppendElement(item, u"contrag_c"_s).SetText(order.ContragC);
    }
    return Save(u"request.xml"_s);
}

TCertificateRequestFile::TCertificateRequestFile()
    : TRequestFile(u"cert_request"_s)
{}

// Asks the user whatever the mode is, unlike the order-state request; the function installed for
// the background thread requests order states only. As there, an empty result means nothing is to
// be sent.
QString TCertificateRequestFile::Prepare()
{
    // The inner block ends the query slot before the dialogs below, so it is not held while the
    // user decides.
    QStringList codes;
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select person_code from tranzit_contragents"_s);
        PreScan(&rows);
        while (Scan(rows))
            codes.append(rows.FieldByName(u"person_code"_s).AsString());
        rows.Close();
    }
    if (codes.isEmpty()) {
        LogWarningMsg(u"Запрос не может быть сформирован. \rЗарегистрируйте контрагентов в "
                      "справочнике \"Участники транзита\""_s);
        return {};
    }
    if (!LogYesNoMsg(u"Сформирован запрос на получение сертификатов участников транзита и СОС. "
                     "\rОтправить запрос сертификатов?"_s))
        return {};
    TXMLDocHelper &doc = Doc();
    const TXMLNode root = doc.GetDocumentElement();
    TXMLDocHelper::SetAttribute(root, u"state"_s, u"ORIG_TO_QVT"_s);
    const TXMLNode list = doc.AppendElement(root, u"tranzit_contragents_codes"_s);
    for (const QString &code : std::as_const(codes))
        doc.AppendElement(list, u"contrag_c"_s).SetText(code);
    return Save(u"cert_request.xml"_s);
}

// ---- TTarnRequest

TTarnRequest::TTarnRequest(int kind, TRequestParts parts, const TSenderCollection &senders)
    : m_kind(kind)
    , m_parts(std::move(parts))
    , m_senders(senders)
    , m_file(TRequestFile::CreateRequestFile(kind))
{}

TTarnRequest::~TTarnRequest() = default;

// Certificate requests always go as a file. The cast also yields null when there is no active
// sender or it is of another type, and an order-state request then takes the file route as well.
void TTarnRequest::Execute()
{
    if (m_kind == int(TRequestKind::OrderState) &&
        dynamic_cast<TWSOrderSender *>(GetActiveSender(m_senders))) {
        onlineOrderState();
        return;
    }
    // The file's private folder goes with the request object, also after a failure.
    const QString fileName = m_file->Prepare();
    if (!fileName.isEmpty())
        SendAsDocument(fileName);
}

// Returns the new document's id even when its preparation is refused, so the id alone does not
// show that the document is ready to go.
int TTarnRequest::SendAsDocument(const QString &fileName)
{
    // Checked before anything is drawn or inserted, so a missing step costs neither a number nor a
    // document.
    if (!m_parts.PrepareToSend)
        throw Exception(u"Подготовка документов к отправке не установлена"_s);
    // Numbers are drawn on the counters' own connection, before the document's transaction.
    const QString counter = u"FILES_NUM"_s;
    const QString number = DocCounters().NextValue(counter);
    int docId = -1;
    try {
        TTransactionScope transaction;
        docId = InsertDocument(TDocType::dtFiles, number, TDocStatus::dsEdit,
                               QDateTime(QDate::currentDate(), QTime(0, 0)));
        ExecSQLFmt(u"insert into document_file (doc_id, order_desc_id) values (:doc_id, :desc)"_s,
                   {{u"doc_id"_s, docId}, {u"desc"_s, m_file->OrderDescId()}});
        // Added inside the transaction, because the doc_file row below needs the file's id and has
        // to be committed together with it.
        const qint64 fileId = AddToFiles(fileName, u"EXT_FILE"_s, false, false);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   "values (:doc_id, :file_id, 'FILES')"_s,
                   {{u"doc_id"_s, docId}, {u"file_id"_s, fileId}});
        transaction.Commit();
    } catch (...) {
        // The transaction scope has already been left when this handler runs, so the number goes
        // back only after the uncommitted document is given up. Without this step a failed insert
        // would use up a number.
        DocCounters().ReturnValue(counter, number);
        throw;
    }
    // Signing draws from counters too and takes the document's lock: the filed document is
    // committed first, so a refusal keeps it for the user to finish by hand.
    if (!m_parts.PrepareToSend(docId)) {
        if (userMode())
            LogWarningMsg(QString::fromUtf16(kNoRightsToPrepare));
        else
            AddSystemMessage(QString::fromUtf16(kNoRightsToPrepare), SystemMessageKind::Error);
    }
    return docId;
}

// Handles the orders one by one, each with its own transaction, so an error that ends the loop
// leaves earlier results in place and later orders unasked. Consent comes first: the sender is not
// set up when there is nothing to ask.
void TTarnRequest::onlineOrderState()
{
    const std::vector<TAcceptedOrder> orders = confirmedAcceptedOrders();
    if (orders.empty())
        return;
    // Execute made the same cast and comes here only when it succeeded; a new caller would have to
    // check that first.
    auto *sender = dynamic_cast<TWSOrderSender *>(GetActiveSender(m_senders));
    // The parameters are loaded before Initialize, and both steps come before the service is used.
    sender->LoadParams();
    sender->Initialize();
    TWebService &service = sender->WebService();
    const bool authenticated = authenticatedService();
    // Taken once, so a loop that runs past midnight judges all orders by the same day.
    const QDate today = QDate::currentDate();
    for (const TAcceptedOrder &order : orders) {
        WriteLog(u"GetOrderState(%1, %2)"_s.arg(order.DepositC, order.RegN));
        QString state;
        try {
            state = service.GetOrderState(order.DepositC, order.RegN);
        } catch (const WSException &e) {
            // Code 200 is the one error dealt with per order, as an order the depository does not
            // know; any other code is passed on and ends the whole request.
            if (e.ErrorCode() != 200) {
                WriteLog(u"Неожиданная ошибка веб-сервиса."_s);
                throw;
            }
            WriteLog(u"Поручение №%1 от %2"_s.arg(order.DocNum,
                                                   order.DocDate.toString(u"dd.MM.yyyy"_s)));
            // Calendar days count, not hours: an order dated 10 March 23:50 and asked about on 11
            // March at 09:05 gives 1 and is treated as unknown. One dated today gives 0 and is
            // left for a later request, since it may not have been registered yet.
            if (order.DocDate.date().daysTo(today) >= 1) {
                WriteLog(u"подано ранее текущего дня и не найдено в депозитарной системе, поэтому "
                         "помечаем как неисполненное"_s);
                if (authenticated)
                    RunDocTransition(order.DocId, TDocTransition::OrderStateUnknown).LogRefusal();
                else
                    WriteLog(u"Ответ получен без проверенного соединения (WS_URL не https): "
                             "статус поручения не изменен"_s);
            }
            continue;
        }
        WriteLog(u"Result: "_s + state);
        // An empty answer changes nothing: no info is added and the read mark stays as it was.
        if (state.isEmpty())
            continue;
        // The state text and the unread mark are committed together, so an order is not flagged as
        // unread without the news that caused it.
        TTransactionScope transaction;
        AddDocInfo(order.DocId, state, u"COE"_s, QDateTime::currentDateTime());
        SetDocRead(order.DocId, false);
        transaction.Commit();
    }
}

// Each call builds a fresh request with its own copy of the installed parts, so its document and
// temporary folder are not shared with another call.
void SendRequest(int kind)
{
    TTarnRequest request(kind, installedParts(), SenderCollection());
    request.Execute();
}

void RegisterRequests(TRequestParts parts)
{
    installedParts() = std::move(parts);
    // The monitor is made on first use, so this belongs on the GUI thread. The lambda captures
    // nothing and reads the installed parts when it is called, which happens on the mode's thread.
    GetOnlineMonitor().Request = [] { SendRequest(int(TRequestKind::OrderState)); };
}

} // namespace tarn
