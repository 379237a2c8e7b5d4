/*
 * Turns a report package holding loadreg.rpt or loadrg_e.rpt into a stored notice and the
 * corporate action it belongs to. Import runs the base report import, unpacks the archive, finds
 * the action by the notice's reference, creates or refreshes it, then copies the notice's DBF
 * tables and merges the rests into the action's own. The steps share members: FindCorpAction sets
 * the action's id, document and Standing, which later steps read, so their order is fixed.
 * Standing decides how much a notice may change an existing action.
 */
#include "ol_advise_importer.h"

#include "corp_action_reports.h"
#include "importer_log.h"

#include <exchange/incoming/file_list.h>
#include <exchange/online/moscow_time.h>

#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/dm/transaction.h>
#include <foundation/text/bcd.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <platform/core/exceptions.h>

#include <QScopeGuard>
#include <QSet>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing column and a null both give an empty text, so a table that lacks an optional column
// needs no special case in the callers.
QString fieldText(const TDataSet &table, const QString &name)
{
    const TField *field = table.FindField(name);
    return field && !field->IsNull() ? field->AsString().trimmed() : QString();
}

// An invalid variant stands for a missing column, a null and a text of blanks alike, so one
// isValid() covers all three. A text that does hold something comes back untrimmed, unlike from
// fieldText.
QVariant fieldValue(const TDataSet &table, const QString &name)
{
    const TField *field = table.FindField(name);
    if (!field || field->IsNull())
        return {};
    const QVariant value = field->Value();
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    return value;
}

// The time of day is dropped; no value, or one that does not convert to a date, gives an invalid
// date.
QDate fieldDate(const TDataSet &table, const QString &name)
{
    const QVariant value = fieldValue(table, name);
    return value.isValid() ? value.toDateTime().date() : QDate();
}

// Gives a null TBcd both for an absent value and for a text that does not parse; isNonZero and
// sameAmount then count it as zero.
TBcd fieldDecimal(const TDataSet &table, const QString &name)
{
    const QVariant value = DbfDecimal(table, name);
    return value.isValid() ? TBcd::FromText(value.toString()).value_or(TBcd()) : TBcd();
}

bool isNonZero(const TBcd &value)
{
    return !value.IsNull() && !value.IsZero();
}

// The time of the finish: a time field, or a text "hh:mm:ss" / "hh:mm"; invalid when absent or
// unreadable.
QTime finishTime(const TDataSet &notice)
{
    const TField *field = notice.FindField(u"tfinish_da"_s);
    if (!field || field->IsNull())
        return {};
    // A date-only column is kept out of this branch, since its time would be a midnight the notice
    // never stated; it goes on to the text formats.
    if (IsDateTimeType(field->DataType()) && field->DataType() != TFieldType::Date)
        return field->AsDateTime().time();
    const QString text = field->AsString().trimmed();
    // "18:30" fails the first format and is read by the second as 18:30:00.
    QTime time = QTime::fromString(text, u"hh:mm:ss"_s);
    if (!time.isValid())
        time = QTime::fromString(text, u"hh:mm"_s);
    return time;
}

// One stored rest of the corporate action, as the merge compares it.
struct TStoredRest
{
    // Key of the stored row (ol_carest_id); stays 0 for a rest read from the notice until the
    // merge draws an id for it.
    int Id = 0;
    QString Type;
    QString Account;
    QString Security;
    QString Order; // contr_d_id
    QDate Created; // create_dat
    // May be null, which compares equal to zero in sameAmount.
    TBcd Rest;
};

// The first stored rest the key matches: type "1" by account and security, type "4" by the
// order's number and date; other types never match.
qsizetype findMatchingRest(const QList<TStoredRest> &rests, const TStoredRest &key)
{
    // If several rests share the key, the earliest in the list is taken; storedRests orders it by
    // id and the merge appends its new rows at the end.
    for (qsizetype i = 0; i < rests.size(); ++i) {
        const TStoredRest &rest = rests[i];
        if (rest.Type != key.Type)
            continue;
        if (key.Type == u"1"_s && rest.Account == key.Account && rest.Security == key.Security)
            return i;
        if (key.Type == u"4"_s && rest.Order == key.Order && rest.Created == key.Created)
            return i;
    }
    return -1;
}

// The texts are trimmed here as in storedRests; otherwise padding on one side would keep equal
// keys from matching.
TStoredRest restOfRecord(const TDataSet &record)
{
    TStoredRest rest;
    rest.Type = fieldText(record, u"rest_type"_s);
    rest.Account = fieldText(record, u"depo_acc_c"_s);
    rest.Security = fieldText(record, u"security_c"_s);
    rest.Order = fieldText(record, u"contr_d_id"_s);
    rest.Created = fieldDate(record, u"create_dat"_s);
    rest.Rest = fieldDecimal(record, u"rest"_s);
    return rest;
}

QList<TStoredRest> storedRests(int corpActionId)
{
    QList<TStoredRest> rests;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select ol_carest_id, rest_type, depo_acc_c, security_c, contr_d_id, "
        u"create_dat, rest from ol_corp_action_rests where corp_action_id = :id "
        u"order by ol_carest_id"_s,
        {{u"id"_s, corpActionId}});
    for (; !query.Eof(); query.Next()) {
        TStoredRest rest;
        rest.Id = query.FieldByName(u"ol_carest_id"_s).AsInteger();
        rest.Type = query.FieldByName(u"rest_type"_s).AsString().trimmed();
        rest.Account = query.FieldByName(u"depo_acc_c"_s).AsString().trimmed();
        rest.Security = query.FieldByName(u"security_c"_s).AsString().trimmed();
        rest.Order = query.FieldByName(u"contr_d_id"_s).AsString().trimmed();
        rest.Created = query.FieldByName(u"create_dat"_s).AsDateTime().date();
        rest.Rest = query.GetBCD(u"rest"_s);
        rests << rest;
    }
    return rests;
}

// Null and zero count as the same amount, so a stored empty rest against a received 0 is no change
// and does not get a new row.
bool sameAmount(const TBcd &a, const TBcd &b)
{
    return (a.IsNull() ? TBcd::FromText(u"0"_s).value() : a) ==
           (b.IsNull() ? TBcd::FromText(u"0"_s).value() : b);
}

} // namespace

// Starts from the base report test and narrows it by the report file in the archive. With both
// files present the package counts as full, because loadreg.rpt is looked for first.
bool TOLAdviseImporter::CanImport(const TFileList &files)
{
    if (!TReportImporter::CanImport(files))
        return false;
    const bool full = ZipNames().contains(u"loadreg.rpt"_s, Qt::CaseInsensitive);
    if (!full && !ZipNames().contains(u"loadrg_e.rpt"_s, Qt::CaseInsensitive))
        return false;
    // Written only on acceptance; Import reads it later on this same object to choose which tables
    // to take.
    m_limited = !full;
    return true;
}

QString TOLAdviseImporter::GetCaption()
{
    return u"Уведомление (Запрос по корпоративному действию)"_s;
}

void TOLAdviseImporter::Import(TFileList &files)
{
    // The report, the corporate action and its rests: all or nothing.
    TTransactionScope transaction;
    // Has to come first: it makes the report document whose id, NewDocId(), the steps below write
    // to.
    TReportImporter::Import(files);
    // Set before unpacking, so that a failure halfway through the archive, or in any later step,
    // still drops the files.
    const auto cleanUp = qScopeGuard([this] { DropUnpacked(); });
    UnpackArchive(files[0]);

    ExecSQLFmt(u"update documents set doc_type = 'OLADVICE' where doc_id = :doc"_s,
               {{u"doc"_s, NewDocId()}});
    SetDocRead(NewDocId(), false);

    // The first record of loadreg.dbf carries the reference and the requisites. Without it there
    // is no action to look for, and the throw leaves before Commit.
    const auto notice = OpenExtractedDbf(u"loadreg.dbf"_s);
    if (!notice || notice->Eof())
        throw EDbfError(u"В уведомлении нет реквизитов корпоративного действия (loadreg.dbf)"_s);
    // Needed before the merge and SetCorpActionStatusByProvision, which both choose the status
    // move by it.
    m_provision = StrToOLProvision(fieldText(*notice, u"provision"_s));

    FindCorpAction(*notice);
    // Three cases: an unknown reference creates the action; a notice with Standing 2 and no
    // add_rep_no refreshes the existing one; any other notice leaves the action's requisites alone
    // and goes on to the tables below.
    if (m_corpActionId == -1) {
        CreateCorpAction(*notice);
    } else if (Standing == 2 && fieldText(*notice, u"add_rep_no"_s).isEmpty()) {
        LogImportLine(Context, u"Обновляем все реквизиты КД."_s);
        UpdateCorpActionFromAdvice(*notice);
        ExecSQLFmt(u"delete from ol_advice_rests where doc_id = :doc"_s, {{u"doc"_s, NewDocId()}});
        // New requisites start the list over: the register list goes and the document is asked
        // back to its initial list status. A refused move is logged and does not stop the import.
        DeleteRegisterList(m_corpActionDocId);
        LogImportRefusal(Context,
                         RunDocTransition(m_corpActionDocId, TDocTransition::CorpActionListNew));
    }

    // The notice itself: its report id orders the notices of the corporate action.
    InsertDbfRecord(*notice, u"ol_advice"_s, DbTableColumns(u"ol_advice"_s),
                    {{u"doc_id"_s, NewDocId()},
                     {u"corp_action_id"_s, m_corpActionId},
                     {u"order_desc_id"_s, GetActiveOrderDescId(u"OLADVICE"_s)},
                     {u"report_id"_s, Header().ReportId}});

    // A limited notice skips these tables here and the merge below, so it leaves the action's
    // rests unchanged. Both bpst tables go into the one requisites table.
    if (!m_limited) {
        CopyDBFToTable(u"crprests.dbf"_s, u"ol_advice_rests"_s, {}, {}, u"ol_rest_id"_s);
        CopyDBFToTable(u"bpst_cur.dbf"_s, u"ol_advice_reqv"_s, {}, {}, u"ol_reqv_id"_s);
        CopyDBFToTable(u"bpst_rur.dbf"_s, u"ol_advice_reqv"_s, {}, {}, u"ol_reqv_id"_s);
    }
    CopyDBFToTable(u"crpfield.dbf"_s, u"ol_advice_fields"_s, {}, {}, u"ol_field_id"_s);
    CopyDBFToTable(u"crpsecur.dbf"_s, u"ol_advice_secur"_s, {}, {}, u"ol_secur_id"_s);
    CopyDBFToTable(u"crpdetl.dbf"_s, u"ol_advice_detl"_s, {}, {}, u"ol_detl_id"_s);
    // The merge puts the same profit_typ condition on type "4" records before it adds them to the
    // action's own rests.
    ExecSQLFmt(u"delete from ol_advice_rests where doc_id = :doc and rest_type = '4' and "
               u"profit_typ <> '1'"_s,
               {{u"doc"_s, NewDocId()}});

    // Standing 0 leaves the action's rests alone, 2 merges every type, and any other value adds
    // only type "4" rests the action does not have yet.
    if (!m_limited) {
        if (Standing == 0)
            LogImportLine(Context, u"Остатки по корпоративному действию не обновляются, т.к. "
                                   u"уведомление уже принималось ранее."_s);
        else
            MergeCorpActionRests(Standing == 2);
    }
    SetCorpActionStatusByProvision();
    UpdateCorpActionSecurityCode(m_corpActionId);
    // The action's document turns unread again, even when the notice changed none of its
    // requisites.
    SetDocRead(m_corpActionDocId, false);
    ClearLastAdviceCache();
    transaction.Commit();
}

// Everything is reset first, because the registry keeps one importer object for all packages and a
// former action's ids would otherwise carry over. Standing starts at 2, so the first notice of an
// unknown reference is merged as the newest.
void TOLAdviseImporter::FindCorpAction(const TDataSet &notice)
{
    Reference = fieldText(notice, u"reference"_s);
    m_corpActionId = -1;
    m_corpActionDocId = 0;
    Standing = 2;
    TQuerySlot slot;
    TQVTQuery &found = slot.Open(u"select doc_id, corp_action_id from ol_corp_actions "
                                 u"where reference = :reference"_s,
                                 {{u"reference"_s, Reference}});
    if (!found.Eof()) {
        m_corpActionId = found.FieldByName(u"corp_action_id"_s).AsInteger();
        m_corpActionDocId = found.FieldByName(u"doc_id"_s).AsInteger();
        // Asked before Import writes this notice's own ol_advice row, which holds the same report
        // id.
        Standing = CompareWithLatestReport(Header().ReportId, m_corpActionId);
    }
    // Holds -1 for an unknown reference until CreateCorpAction draws an id.
    CorpActionId = m_corpActionId;
}

// Inserts the row with its keys and main codes, then lets UpdateCorpActionFromAdvice fill in the
// rest; that method only updates, so the row must exist before the call.
void TOLAdviseImporter::CreateCorpAction(const TDataSet &notice)
{
    m_corpActionId = DocCounters().NextId(u"corp_action_id"_s);
    CorpActionId = m_corpActionId;
    // The document number takes the first 18 characters of the reference, so a reference of 20
    // loses its last two there. The whole reference goes into ol_corp_actions, where
    // FindCorpAction looks it up.
    m_corpActionDocId = InsertDocument(TDocType::dtCorpAct, Reference.left(18), TDocStatus::dsOLNew,
                                       QDateTime(QDate::currentDate(), QTime(0, 0)));
    ExecSQLFmt(u"insert into ol_corp_actions (doc_id, order_desc_id, corp_action_id, "
               u"corp_action_code, reference, outer_reference, record_date, issuer_code, "
               u"currency_code) values (:doc, :desc, :id, :code, :reference, :outer, :record, "
               u":issuer, :currency)"_s,
               {{u"doc"_s, m_corpActionDocId},
                {u"desc"_s, GetActiveOrderDescId(u"CORPACT"_s)},
                {u"id"_s, m_corpActionId},
                {u"code"_s, fieldText(notice, u"c_t_code"_s)},
                {u"reference"_s, Reference},
                {u"outer"_s, fieldText(notice, u"outer_refe"_s)},
                {u"record"_s, fieldValue(notice, u"fixing_dat"_s)},
                {u"issuer"_s, fieldText(notice, u"issuer_cod"_s)},
                {u"currency"_s, fieldText(notice, u"currency_c"_s)}});
    UpdateCorpActionFromAdvice(notice);
}

// Works in two passes. DBF field names hold at most 10 characters, so columns with longer names,
// such as issuer_code from issuer_cod, are assigned by hand first; the columns whose names agree
// are then copied together.
void TOLAdviseImporter::UpdateCorpActionFromAdvice(const TDataSet &notice)
{
    ExecSQLFmt(u"update ol_corp_actions set corp_action_code = :code, outer_reference = :outer, "
               u"record_date = :record, issuer_code = :issuer where corp_action_id = :id"_s,
               {{u"code"_s, fieldText(notice, u"c_t_code"_s)},
                {u"outer"_s, fieldText(notice, u"outer_refe"_s)},
                {u"record"_s, fieldValue(notice, u"fixing_dat"_s)},
                {u"issuer"_s, fieldText(notice, u"issuer_cod"_s)},
                {u"id"_s, m_corpActionId}});

    // Every like-named requisite; the keys stay, and the finish moment is written below.
    static const QSet<QString> kept{u"corp_action_id"_s, u"doc_id"_s,      u"order_desc_id"_s,
                                    u"tfinish_da"_s,     u"cfinish_dat"_s, u"ctfinish_da"_s};
    QStringList columns;
    for (const QString &column : DbTableColumns(u"ol_corp_actions"_s)) {
        if (!kept.contains(column))
            columns << column;
    }
    QVariantMap values = DbfRecordValues(notice, columns);

    // The depository names its deadline in Moscow time; the clerk reads it in his own.
    const QDate finishDate = fieldDate(notice, u"finish_dat"_s);
    const QTime time = finishTime(notice);
    // Without a finish date none of the three finish columns enters the update, and the stored
    // moment stays.
    if (finishDate.isValid()) {
        if (time.isValid()) {
            // The local day can differ from the Moscow one: 23:30 on 1 May in Moscow is 01:30 on 2
            // May at UTC+5, so cfinish_dat becomes 2 May and ctfinish_da "01:30:00", while
            // tfinish_da keeps 1 May 23:30.
            const QDateTime local = MoscowToLocal(QDateTime(finishDate, time));
            values.insert(u"tfinish_da"_s, QDateTime(finishDate, time));
            values.insert(u"cfinish_dat"_s, QDateTime(local.date(), QTime(0, 0)));
            values.insert(u"ctfinish_da"_s, local.time().toString(u"hh:mm:ss"_s));
        } else {
            // A day without its hour is the same day wherever it is read.
            values.insert(u"tfinish_da"_s, QVariant());
            values.insert(u"cfinish_dat"_s, QDateTime(finishDate, QTime(0, 0)));
            // The null is assigned like any value, here and for tfinish_da, so an hour left by an
            // earlier notice is cleared.
            values.insert(u"ctfinish_da"_s, QVariant());
        }
    }
    // With nothing to assign the statement would have an empty set list.
    if (!values.isEmpty()) {
        QStringList assignments;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            assignments << it.key() + u" = :"_s + it.key();
        // Added after the assignments are built, so the key is bound for the where clause without
        // being set as a column.
        values.insert(u"corp_action_key"_s, m_corpActionId);
        ExecSQLFmt(u"update ol_corp_actions set "_s + assignments.join(u", "_s) +
                       u" where corp_action_id = :corp_action_key"_s,
                   values);
    }
    UpdateCorpActionEventDate();
}

// Takes the date from the first record of crpdetl.dbf; when the table, the record or the date is
// missing, the stored event date stays.
void TOLAdviseImporter::UpdateCorpActionEventDate()
{
    const auto details = OpenExtractedDbf(u"crpdetl.dbf"_s);
    if (!details || details->Eof())
        return;
    const QVariant eventDate = fieldValue(*details, u"event_date"_s);
    if (!eventDate.isValid())
        return;
    ExecSQLFmt(u"update ol_corp_actions set event_date = :date where corp_action_id = :id"_s,
               {{u"date"_s, eventDate}, {u"id"_s, m_corpActionId}});
}

// Brings the action's rests in line with the notice. The newest notice may replace, add and zero
// rests; an older one only adds type "4" rests not yet stored.
void TOLAdviseImporter::MergeCorpActionRests(bool newest)
{
    // Types "2", "3" and "5" have no key in findMatchingRest, so they cannot be matched row by row
    // and are replaced as a whole.
    if (newest)
        ExecSQLFmt(u"delete from ol_corp_action_rests where corp_action_id = :id "
                   u"and rest_type in ('2', '3', '5')"_s,
                   {{u"id"_s, m_corpActionId}});
    const auto rests = OpenExtractedDbf(u"crprests.dbf"_s);
    if (!rests || rests->Eof())
        return;
    const QStringList columns = DbTableColumns(u"ol_corp_action_rests"_s);
    // Read after the delete above, so the list holds no rows that are already gone.
    QList<TStoredRest> stored = storedRests(m_corpActionId);
    QSet<std::pair<QString, QString>> listedBalances; // type-1 account and security
    bool allDiffZero = true;
    bool hasType5 = false;
    bool allOpenZero = true;
    for (; !rests->Eof(); rests->Next()) {
        TStoredRest rest = restOfRecord(*rests);
        if (!newest && rest.Type != u"4"_s)
            continue;
        bool changed = false;
        if (rest.Type == u"1"_s) {
            // Noted before the comparison, so a balance that is skipped as unchanged still counts
            // as listed and is not zeroed after the loop.
            listedBalances.insert({rest.Account, rest.Security});
            const qsizetype match = findMatchingRest(stored, rest);
            if (match >= 0) {
                // An unchanged balance keeps its row, and with it the compared mark.
                if (sameAmount(stored[match].Rest, rest.Rest))
                    continue;
                // A changed balance is replaced, not updated: stored 100 against a received 120
                // deletes the old row and inserts one under a new id, with rest_change "Y" and
                // compared "N".
                ExecSQLFmt(u"delete from ol_corp_action_rests where ol_carest_id = :id"_s,
                           {{u"id"_s, stored[match].Id}});
                stored.removeAt(match);
                changed = true;
            }
        } else if (rest.Type == u"4"_s) {
            // A type "4" rest that is already stored is left as it is, even if the notice gives
            // another amount.
            if (fieldText(*rests, u"profit_typ"_s) != u"1"_s ||
                findMatchingRest(stored, rest) >= 0)
                continue;
        }
        rest.Id = DocCounters().NextId(u"ol_carest_id"_s);
        InsertDbfRecord(*rests, u"ol_corp_action_rests"_s, columns,
                        {{u"corp_action_id"_s, m_corpActionId},
                         {u"ol_carest_id"_s, rest.Id},
                         {u"compared"_s, u"N"_s},
                         {u"rest_change"_s, changed ? u"Y"_s : u"N"_s}});
        // Later records are matched against this one too, so a type "4" order repeated in the file
        // is inserted once.
        stored << rest;
        if (rest.Type == u"5"_s)
            hasType5 = true;
        if (isNonZero(fieldDecimal(*rests, u"open_rest"_s)))
            allOpenZero = false;
        if (isNonZero(fieldDecimal(*rests, u"diff_rest"_s)))
            allDiffZero = false;
    }
    if (newest) {
        // A balance the newest notice no longer lists is gone.
        for (const TStoredRest &rest : std::as_const(stored)) {
            // The row is kept with a rest of 0 and has to be compared again. One that is already
            // zero or null is passed over, which preserves its compared mark.
            if (rest.Type != u"1"_s || listedBalances.contains({rest.Account, rest.Security}) ||
                !isNonZero(rest.Rest))
                continue;
            ExecSQLFmt(u"update ol_corp_action_rests set rest = 0, compared = 'N' "
                       u"where ol_carest_id = :id"_s,
                       {{u"id"_s, rest.Id}});
        }
    }
    // For these two provisions the rests decide: with a type "5" rest and some open_rest not zero,
    // the list is finished if every diff_rest seen was zero, else in progress. An open_rest of 500
    // with diff_rest 0 finishes it; a diff_rest of 20 leaves it in progress.
    if ((m_provision == TOLProvision::olpM || m_provision == TOLProvision::olpC) && hasType5 &&
        !allOpenZero)
        LogImportRefusal(Context,
                         RunDocTransition(m_corpActionDocId,
                                          allDiffZero ? TDocTransition::CorpActionListFinished
                                                      : TDocTransition::CorpActionListInProgress));
    // An older notice must not replace the report number and date the action already shows.
    if (newest)
        SetCorpActionReport(m_corpActionId, Header().RegNo,
                            QDateTime(Header().RegDate, QTime(0, 0)));
}

// Covers the provisions that settle the status by themselves, whatever the rests say.
void TOLAdviseImporter::SetCorpActionStatusByProvision()
{
    switch (m_provision) {
    case TOLProvision::olpO:
        LogImportRefusal(
            Context, RunDocTransition(m_corpActionDocId, TDocTransition::CorpActionListFinished));
        break;
    case TOLProvision::olpN:
        LogImportRefusal(Context, RunDocTransition(m_corpActionDocId,
                                                   TDocTransition::CorpActionListNotRequired));
        break;
    // MergeCorpActionRests has already asked for their move, if the rests called for one.
    case TOLProvision::olpM:
    case TOLProvision::olpC:
        break;
    }
}

} // namespace tarn
