/*
 * Imports three kinds of answers from the depository: error notices that are only logged, replies
 * on the state of orders, and the outcome of consent notices. CanImport decides from the file list
 * whether a package belongs to the importer, and Import then parses the first file afresh. The
 * last two importers find a document in the database by its registration data and change it, while
 * Context carries their log lines.
 */
#include "answer_importers.h"

#include "importer_file_checks.h"
#include "importer_log.h"

#include <exchange/incoming/file_list.h>

#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The consent notice's order descriptor.
static constexpr int kConsentNoticeDescId = 202;

// Accepts a package by its content: the first file must parse, have exactly the root "information"
// and hold a "line". The empty list is refused first because files[0] is read next.
bool TBadOrderNoticeImporter::CanImport(const TFileList &files)
{
    if (files.IsEmpty())
        return false;
    TXMLDocHelper xml;
    if (!LoadXmlQuietly(xml, files[0]))
        return false;
    const TXMLNode root = xml.GetDocumentElement();
    return root.NodeName() == u"information"_s &&
           !xml.SelectNode(root, u"line"_s, false, 1).IsNull();
}

// Relies on CanImport having accepted the same list: the first file is parsed again, as the
// document used there was local to it.
void TBadOrderNoticeImporter::Import(TFileList &files)
{
    TXMLDocHelper xml;
    LoadXmlQuietly(xml, files[0]);
    // The lines run up to the first element of another name.
    for (TXMLNode line = xml.SelectNode(xml.GetDocumentElement(), u"line"_s, false, 1);
         !line.IsNull() && line.NodeName() == u"line"_s; line = line.NextSiblingElement()) {
        // Severity is compared in any case, so "error" counts too; a line of another severity is
        // logged as an ordinary one.
        if (TXMLDocHelper::GetAttribute(line, u"severity"_s)
                .compare(u"ERROR"_s, Qt::CaseInsensitive) == 0)
            LogImportError(Context, line.Text());
        else
            LogImportLine(Context, line.Text());
    }
    // The files move only after the last line is logged, because the document is read from its
    // original place.
    MoveToTargetDir(files);
}

QString TBadOrderNoticeImporter::GetTargetDir()
{
    return TargetDirSetting(u"OrdersImportDir"_s, u"Import"_s);
}

QString TBadOrderNoticeImporter::GetCaption()
{
    return u"Уведомление об ошибочных поручениях"_s;
}

// ---------------------------------------------------------------------------------------------

bool TRequestImporter::CanImport(const TFileList &files)
{
    // The order of the tests matters: the list is checked before files[0] is taken, and the root
    // is looked at only after a successful load into m_answer.
    return !files.IsEmpty() && LoadXmlQuietly(m_answer, files[0]) &&
           m_answer.GetDocumentElement().NodeName().compare(u"request"_s,
                                                             Qt::CaseInsensitive) == 0;
}

void TRequestImporter::Import(TFileList &files)
{
    LogImportLine(Context, GetCaption());
    // Loading again makes the import independent of whichever file CanImport parsed last into the
    // shared m_answer.
    LoadXmlQuietly(m_answer, files[0]);
    const TXMLNode root = m_answer.GetDocumentElement();
    m_answerDate = m_answer.GetDtOrDtTm(root, u"answer_dt"_s, false);
    const TXMLNode answerDate = m_answer.SelectNode(root, u"answer_dt"_s, false, 1);
    // The content must be the element directly after answer_dt. With answer_dt, note,
    // condition_of_execution the neighbour is "note", and the import throws although the content
    // exists further on.
    const TXMLNode condition = answerDate.IsNull() ? TXMLNode() : answerDate.NextSiblingElement();
    if (condition.IsNull() ||
        condition.NodeName().compare(u"condition_of_execution"_s, Qt::CaseInsensitive) != 0)
        throw Exception(u"В ответе на запрос не найдено содержательной части."_s);
    // Each child element is taken as an answer line, whatever its name.
    for (TXMLNode line = condition.FirstChildElement(); !line.IsNull();
         line = line.NextSiblingElement())
        importAnswer(line);
}

void TRequestImporter::importAnswer(TXMLNode line)
{
    const QString regNum = m_answer.GetNodeValue(line, u"doc_reg_num"_s, false);
    const QDateTime regDate = m_answer.GetDtOrDtTm(line, u"doc_reg_date"_s, false);
    // At most 255 characters are kept, both in the log and in the stored information; an answer of
    // 300 loses its last 45.
    const QString answer = m_answer.GetNodeValue(line, u"answer_text"_s, false).left(255);
    LogImportLine(Context, u"- Поручение №%1 от %2 - \"%3\" "_s.arg(
                                regNum, regDate.date().toString(u"dd.MM.yyyy"_s), answer));
    TQuerySlot slot;
    TQVTQuery &orders = slot.Open(
        u"select doc_id from orders where reg_n = :reg_n and reg_dt = :reg_dt "
        u"and deposit_c = :deposit_c"_s,
        {{u"reg_n"_s, regNum},
         {u"reg_dt"_s, regDate},
         {u"deposit_c"_s, m_answer.GetNodeValue(line, u"deposit_c"_s, false)}});
    // No match and several matches are treated alike, since an answer must not be attached to a
    // guessed order. Only this line is dropped; the caller goes on with the next.
    if (orders.RecordCount() != 1) {
        LogImportWarning(Context, u"Поручение в базе \"Zozada\" не найдено"_s);
        return;
    }
    // The id is copied out before the query is closed, as the row cannot be read afterwards.
    const int orderDocId = orders.FieldByName(u"doc_id"_s).AsInteger();
    slot->Close();
    AddDocInfo(orderDocId, answer, u"COE"_s, m_answerDate);
    SetDocRead(orderDocId, false);
}

QString TRequestImporter::GetCaption()
{
    return u"Запрос о состоянии исполнения поручения"_s;
}

// ---------------------------------------------------------------------------------------------

bool TAsAdviceImporter::CanImport(const TFileList &files)
{
    // Only the count and the file name are tested here, not the content, so Import has to cope
    // with a file that is not XML.
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'p') &&
           HasFileExtension(files[0], u".XML"_s);
}

void TAsAdviceImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    TXMLDocHelper xml;
    if (!LoadXmlQuietly(xml, files[0]))
        throw Exception(u"Файл %1 не является XML джокументом"_s.arg(files[0]));
    const TXMLNode notice =
        xml.SelectNode(xml.GetDocumentElement(), u"cons_notice"_s, true);
    // The state and the registration number identify what to do and to which notice; the reason is
    // used only for "NEXECUTE".
    const QString state = xml.MustGetNodeValue(notice, u"state"_s);
    const QString reason = xml.GetNodeValue(notice, u"reason"_s, false);
    const QString regNum = xml.MustGetNodeValue(notice, u"reg_num"_s);
    TQuerySlot slot;
    // The condition on order_desc_id drops documents without an orders row, so the left join acts
    // as an inner one. The report's reg_num is compared with the document's own number, doc_num,
    // not with the order's reg_n.
    TQVTQuery &found = slot.Open(
        u"select d.doc_id from documents d left join orders o on d.doc_id = o.doc_id "
        u"where o.order_desc_id = :desc_id and d.doc_num = :reg_num"_s,
        {{u"desc_id"_s, kConsentNoticeDescId}, {u"reg_num"_s, regNum}});
    if (found.Eof())
        throw Exception(u"Не найден документ уведомления о согласии № %1"_s.arg(regNum));
    const int noticeDocId = found.FieldByName(u"doc_id"_s).AsInteger();
    slot->Close();
    // The states are compared exactly, including case. What the transition returns goes to the
    // log, and the import continues.
    if (state == u"EXECUTE"_s) {
        LogImportRefusal(Context, RunDocTransition(noticeDocId, TDocTransition::ConsentExecuted));
    } else if (state == u"NEXECUTE"_s) {
        LogImportRefusal(Context,
                         RunDocTransition(noticeDocId, TDocTransition::ConsentNotExecuted));
        // The reason goes into the orders row of the same document, after its transition has run.
        ExecSQLFmt(u"update orders set rejected = :reason where doc_id = :doc_id"_s,
                   {{u"reason"_s, reason}, {u"doc_id"_s, noticeDocId}});
    }
}

QString TAsAdviceImporter::GetCaption()
{
    return u"Отчет об исполнении/неисполнении электронного Уведомления о согласии на раскрытие "
           u"информации"_s;
}

} // namespace tarn
