/*
 * Reads the change log to show a document's history and to find when and by whom it was created,
 * and marks selected documents as read or unread. The log holds status codes and user ids, which
 * the queries join to their descriptions and names. ConfirmForSelection is the common question
 * before an operation on several documents, used by the marking methods here and by the keep
 * status lists.
 */
#include "document_manager.h"

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QStringList TDocManager::GetDocHistory(int docId)
{
    // Three kinds of event share one result of five columns. The first two branches translate the
    // codes in p1 and p2 through doc_status or doc_keep_status; as these are inner joins, an event
    // whose user or status code is no longer in its table drops out. An 'AGREED' event has no
    // change of status to show, so its branch joins the 'AGREED' description twice just to fill
    // the columns. "order by 2" sorts by event_time, newest first.
    static constexpr char16_t sql[] =
        uR"(select l.event_id, l.event_time, u.user_name, ds.description as p1,
       ds2.description as p2
from s_users u, s_change_log l, doc_status ds, doc_status ds2
where ds.doc_status = l.p1 and ds2.doc_status = l.p2 and u.user_id = l.user_id
  and l.doc_id = :d1 and l.event_id = 'CHANGESTATUS'
union all
select l.event_id, l.event_time, u.user_name, ds.description as p1, ds2.description as p2
from s_users u, s_change_log l, doc_keep_status ds, doc_keep_status ds2
where ds.keep_status = l.p1 and ds2.keep_status = l.p2 and u.user_id = l.user_id
  and l.doc_id = :d2 and l.event_id = 'CHNGKEEPSTAT'
union all
select l.event_id, l.event_time, u.user_name, ds.description as p1, ds2.description as p2
from s_users u, s_change_log l, doc_status ds, doc_status ds2
where ds.doc_status = 'AGREED' and ds2.doc_status = 'AGREED' and u.user_id = l.user_id
  and l.doc_id = :d3 and l.event_id = 'AGREED'
order by 2 desc)";
    TQuerySlot rows;
    // One id under three names, one for each branch of the union.
    rows.Open(QString::fromUtf16(sql), {{u"d1"_s, docId}, {u"d2"_s, docId}, {u"d3"_s, docId}});
    QStringList lines;
    PreScan(&rows.Query());
    while (Scan(rows.Query())) {
        const QString time = rows->GetDateTime(u"event_time"_s).toString(u"dd.MM.yy hh:mm"_s);
        const QString user = rows->GetStr(u"user_name"_s);
        // Trimmed so that a code padded with blanks still matches the names below; what matches
        // neither is the 'CHNGKEEPSTAT' event of the second branch.
        const QString event = rows->GetStr(u"event_id"_s).trimmed();
        const QString p1 = rows->GetStr(u"p1"_s);
        const QString p2 = rows->GetStr(u"p2"_s);
        if (event == u"CHANGESTATUS"_s)
            lines << LogFormat(u"%1    %2 изм. состояние с «%3» на «%4»"_s, time, user, p1, p2);
        else if (event == u"AGREED"_s)
            lines << LogFormat(u"%1    %2 акцептовал(а) оферту"_s, time, user);
        else
            lines << LogFormat(u"%1    %2 изм. сост. хранения с «%3» на «%4»"_s, time, user, p1,
                               p2);
    }
    return lines;
}

// The document's "CREATEDOC" row (with its user's name when withUser, so that a row whose user
// is gone counts as none); none throws.
static void docHistoryOpenCreation(TQuerySlot &row, int docId, bool withUser)
{
    row.Open(withUser ? u"select l.event_time, u.user_name from s_change_log l, s_users u "
                        "where l.doc_id = :doc_id and l.event_id = 'CREATEDOC' "
                        "and u.user_id = l.user_id"_s
                      : u"select l.event_time from s_change_log l "
                        "where l.doc_id = :doc_id and l.event_id = 'CREATEDOC'"_s,
             {{u"doc_id"_s, docId}});
    if (IsEmptyDS(row.Query()))
        throw Exception(u"Нет записи о создании документа (DocID=%1)"_s.arg(docId));
}

QDateTime TDocManager::GetDocCreationTime(int docId)
{
    TQuerySlot row;
    docHistoryOpenCreation(row, docId, false);
    return row->GetDateTime(u"event_time"_s);
}

// Can throw for a document whose GetDocCreationTime succeeds, namely when the log row is there but
// its user is not.
QString TDocManager::GetDocCreatorName(int docId)
{
    TQuerySlot row;
    docHistoryOpenCreation(row, docId, true);
    return row->GetStr(u"user_name"_s);
}

// A single document needs no question. An empty list is still asked about, so a caller that can
// get one has to deal with it first.
bool TDocManager::ConfirmForSelection(const TDocIdList &ids, const QString &verb)
{
    if (ids.size() == 1)
        return true;
    return LogYesNoMsg(verb + u" выделенные документы?"_s, nullptr, MB_YESNO | MB_ICONQUESTION);
}

// False means only that the user lacks the permission; declining the question answers true and
// leaves the marks alone.
bool TDocManager::MarkDocsRead(const TDocIdList &ids)
{
    ClearLastError();
    if (!UserMay())
        return false;
    if (ConfirmForSelection(ids, u"Пометить как прочитанные"_s))
        for (int id : ids)
            SetDocRead(id, true);
    return true;
}

bool TDocManager::MarkDocsUnread(const TDocIdList &ids)
{
    ClearLastError();
    if (!UserMay())
        return false;
    if (ConfirmForSelection(ids, u"Пометить как непрочтенные"_s))
        for (int id : ids)
            SetDocRead(id, false);
    return true;
}

} // namespace tarn
