/*
 * Answers questions about corporate actions by running a small bound SQL statement and turning its
 * first row or first column into plain values. Lookups feed one another: the security code goes
 * from action to document to newest notice to that notice's securities, and the report comparison
 * goes from reference to orders to report documents to report ids. The newest notice is the one
 * database answer kept between calls, in a pair guarded by a mutex that ClearLastAdviceCache
 * empties. The deletions work from dependent rows up to the register lists, inside a transaction
 * with a savepoint.
 */
#include "corp_action_lookups.h"

#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <QVariantMap>

#include <algorithm>
#include <mutex>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first value of the first row of a statement on a free query slot of its own, so that a
// lookup may call another while it reads; none when there is no row.
std::optional<QVariant> lookupValue(const QString &sql, const QVariantMap &args)
{
    // The query belongs to the slot, so its value has to be taken before the slot goes out of
    // scope.
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    // No value means no row. A row whose column is null still gives a value, so callers that throw
    // for a missing row do not throw for a null column.
    if (IsEmptyDS(query))
        return std::nullopt;
    return query.Field(0)->Value();
}

// A missing row and a null column both come back as empty text; a caller that must tell them apart
// uses lookupValue.
QString lookupText(const QString &sql, const QVariantMap &args)
{
    const std::optional<QVariant> value = lookupValue(sql, args);
    return value ? value->toString() : QString();
}

// The fallback stands for a missing row as well as a null column. Text that is not a number gives
// 0 from toInt, not the fallback.
int lookupInt(const QString &sql, const QVariantMap &args, int none)
{
    const std::optional<QVariant> value = lookupValue(sql, args);
    return value && value->isValid() && !value->isNull() ? value->toInt() : none;
}

// Never returns, so callers may dereference their optional right after the check.
[[noreturn]] void throwInvalidDocId(int id)
{
    throw Exception(u"Недействительный DocID (%1)"_s.arg(id));
}

// Every row's first column.
QList<QVariant> lookupColumn(const QString &sql, const QVariantMap &args)
{
    QList<QVariant> values;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    for (query.First(); !query.Eof(); query.Next())
        values.append(query.Field(0)->Value());
    return values;
}

// ":prefix0, :prefix1, ..." for a list of bound values; the names are made here, never read.
QString bindList(const QString &prefix, const QList<QVariant> &values, QVariantMap &args)
{
    // For the prefix "form" and two values the text is ":form0, :form1" and args gains form0 and
    // form1. Lists bound into the same statement need different prefixes, since insert replaces an
    // entry of the same name. An empty list gives empty text, which would leave "in ()" in the
    // SQL, so callers check for that first.
    QStringList names;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names << u':' + name;
        args.insert(name, values.at(i));
    }
    return names.join(u", "_s);
}

QList<int> sortedUniqueIds(const QList<QVariant> &values)
{
    QList<int> ids;
    for (const QVariant &value : values)
        ids.append(value.toInt());
    // std::unique drops only neighbouring duplicates, so the sort has to come first: 7, 3, 7
    // becomes 3, 7, 7 and then 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The notice cache: one (corporate-action document, notice) pair for the process. The
// exchange's importers empty it on their thread while the GUI thread reads it; the generation
// tells a reader that it was emptied while the reader asked the database, so that a notice
// read before an import is not kept as the answer after it.
struct TAdviceCache
{
    // Guards the fields below. It is held while they are read or written, not during the query.
    std::mutex Mutex;
    int DocId = 0;
    int AdviceDocId = 0;
    // Tells an empty cache from a stored pair; without it, document 0 would match the initial
    // DocId and be answered with 0.
    bool Filled = false;
    quint64 Generation = 0;
};

TAdviceCache &adviceCache()
{
    // A function-local static is initialised once even when two threads arrive together.
    static TAdviceCache cache;
    return cache;
}

} // namespace

int GetCorpActionIDByDocID(int docId)
{
    const std::optional<QVariant> id = lookupValue(
        u"select corp_action_id from ol_corp_actions where doc_id = :doc_id"_s, {{u"doc_id"_s, docId}});
    if (!id)
        throwInvalidDocId(docId);
    return id->toInt();
}

int GetCorpActionDocID(int corpActionId)
{
    const std::optional<QVariant> id =
        lookupValue(u"select doc_id from ol_corp_actions where corp_action_id = :id"_s,
                    {{u"id"_s, corpActionId}});
    if (!id)
        throwInvalidDocId(corpActionId);
    return id->toInt();
}

QString GetCorpActionReference(int corpActionId)
{
    return lookupText(u"select reference from ol_corp_actions where corp_action_id = :id"_s,
                      {{u"id"_s, corpActionId}});
}

int GetCorpActionIDByReference(const QString &reference)
{
    return lookupInt(u"select corp_action_id from ol_corp_actions where reference = :reference"_s,
                     {{u"reference"_s, reference}}, -1);
}

int GetOrder62CorpActionID(int docId)
{
    return lookupInt(u"select corp_action_id from ol_order62 where doc_id = :doc_id"_s,
                     {{u"doc_id"_s, docId}}, -1);
}

void SetCorpActionCalcRegList(int corpActionId, bool calculated)
{
    ExecSQLFmt(u"update ol_corp_actions set calcreglist = :value where corp_action_id = :id"_s,
               {{u"value"_s, calculated ? u"Y"_s : u"N"_s}, {u"id"_s, corpActionId}});
}

bool IsCorpActionCalcRegList(int corpActionId)
{
    // A null flag, a missing action and any other text all read as not calculated.
    return lookupText(u"select calcreglist from ol_corp_actions where corp_action_id = :id"_s,
                      {{u"id"_s, corpActionId}}) == u"Y"_s;
}

QString GetCorpActionCurrencyCode(int corpActionId)
{
    const std::optional<QVariant> code =
        lookupValue(u"select currency_code from ol_corp_actions where corp_action_id = :id"_s,
                    {{u"id"_s, corpActionId}});
    // Only a missing action throws; an action without a currency gives empty text.
    if (!code)
        throwInvalidDocId(corpActionId);
    return code->toString();
}

bool CorpActionHasRegisterList(int corpActionId)
{
    // The selected constant is irrelevant: the presence of a row is the answer. Register lists are
    // tied to the document, hence the join from the action's id.
    return lookupValue(u"select 1 from ol_register_list rl inner join ol_corp_actions ca "
                       "on rl.doc_id = ca.doc_id where ca.corp_action_id = :id"_s,
                       {{u"id"_s, corpActionId}})
        .has_value();
}

int GetLastAdviceDocID(int corpActionDocId)
{
    TAdviceCache &cache = adviceCache();
    quint64 generation = 0;
    {
        // The lock ends with this block, so a slow query does not hold up the other thread.
        const std::lock_guard lock(cache.Mutex);
        if (cache.Filled && cache.DocId == corpActionDocId)
            return cache.AdviceDocId;
        // Taken under the same lock as the failed cache check, so any clearing from here on shows
        // as a different number.
        generation = cache.Generation;
    }
    // Only the first row is read, so the descending order is what makes it the newest notice.
    const std::optional<QVariant> advice = lookupValue(
        u"select a.doc_id as doc_id from ol_corp_actions ca inner join ol_advice a "
        "on ca.corp_action_id = a.corp_action_id where ca.doc_id = :doc_id "
        "order by a.report_id desc"_s,
        {{u"doc_id"_s, corpActionDocId}});
    // A missing notice is not cached; the next call asks the database again.
    if (!advice)
        throw Exception(
            u"Для корпоративного действия не найдено ни одного \"Уведомления ...\""_s);
    const int adviceDocId = advice->toInt();
    const std::lock_guard lock(cache.Mutex);
    // If the reader noted 4 and an import raised the number to 5 during the query, the pair is not
    // stored. The caller still gets this answer, and the next call queries afresh. Both ids are
    // written under one lock, so a reader cannot see a document paired with another's notice.
    if (cache.Generation == generation) {
        cache.DocId = corpActionDocId;
        cache.AdviceDocId = adviceDocId;
        cache.Filled = true;
    }
    return adviceDocId;
}

void ClearLastAdviceCache()
{
    TAdviceCache &cache = adviceCache();
    const std::lock_guard lock(cache.Mutex);
    cache.Filled = false;
    // Raised even when nothing was cached, because a reader may be between its cache check and its
    // store.
    ++cache.Generation;
}

bool IsLastAdviceGS161(int corpActionDocId)
{
    // Throws when the action has no notice; a notice without a row in reports simply gives false.
    const int advice = GetLastAdviceDocID(corpActionDocId);
    return lookupText(u"select out_form from reports where doc_id = :doc_id"_s,
                      {{u"doc_id"_s, advice}}) == u"GS161"_s;
}

QString GetLastAdviceNum(int corpActionDocId)
{
    // Goes through the cache, so asking for the number and then the date of one document normally
    // looks up its notice once.
    return GetDocNum(GetLastAdviceDocID(corpActionDocId));
}

QDateTime GetLastAdviceDate(int corpActionDocId)
{
    return GetDocDate(GetLastAdviceDocID(corpActionDocId));
}

QString GetCorpActionSecurityCode(int corpActionId)
{
    // An unknown action or one without a notice throws here, while an unsuitable set of securities
    // below gives empty text.
    const int advice = GetLastAdviceDocID(GetCorpActionDocID(corpActionId));
    const QList<QVariant> codes =
        lookupColumn(u"select security_c from ol_advice_secur where doc_id = :doc_id"_s,
                     {{u"doc_id"_s, advice}});
    // Rows are counted, not distinct codes: the same security listed twice also gives empty text.
    if (codes.size() != 1)
        return {};
    const QString code = codes.front().toString();
    const std::optional<QVariant> issueType =
        lookupValue(u"select issue_type from v_qvt_securities where security_c = :code"_s,
                    {{u"code"_s, code}});
    // A security missing from the view is refused, but one that is there with a null type passes
    // as not a share.
    if (!issueType || issueType->toString() == u"SHAR"_s)
        return {};
    return code;
}

void UpdateCorpActionSecurityCode(int corpActionId)
{
    // The code is worked out before the update runs, so an exception leaves the stored code as it
    // was. An empty answer does overwrite it.
    ExecSQLFmt(u"update ol_corp_actions set security_code = :code where corp_action_id = :id"_s,
               {{u"code"_s, GetCorpActionSecurityCode(corpActionId)}, {u"id"_s, corpActionId}});
}

QStringList GetCorpActionSecurityList(int corpActionId)
{
    QStringList codes;
    for (const QVariant &code : lookupColumn(
             u"select security_c from ol_corp_action_rests where corp_action_id = :id "
             "order by ol_carest_id"_s,
             {{u"id"_s, corpActionId}}))
        codes << code.toString();
    return codes;
}

bool IsCorpActionSecurity(int corpActionId, const QString &securityCode)
{
    // Reads the whole list from the database on each call; a caller testing many codes does better
    // to fetch the list once. The comparison is case-sensitive.
    return GetCorpActionSecurityList(corpActionId).contains(securityCode);
}

QString GetCorpActionAccountCode(int corpActionId)
{
    QString account;
    int found = 0;
    // Distinct makes an account held in several balance rows count once, so found counts accounts
    // rather than rows.
    for (const QVariant &value : lookupColumn(
             u"select distinct depo_acc_c from ol_corp_action_rests "
             "where rest_type = '1' and corp_action_id = :id"_s,
             {{u"id"_s, corpActionId}})) {
        const QString code = value.toString();
        // The size test must come first, because at(1) requires a second character. "AL5" counts,
        // "LA5" does not.
        if (code.size() > 1 && code.at(1) == u'L') {
            account = code;
            ++found;
        }
    }
    // With several matches account holds just the last one read, so it is dropped.
    return found == 1 ? account : QString();
}

std::optional<TCorpActionReport> GetCorpActionReport(int corpActionId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select rep_num, rep_date from ol_corp_actions where corp_action_id = :id"_s,
        {{u"id"_s, corpActionId}});
    if (IsEmptyDS(query))
        return std::nullopt;
    const TField &number = query.FieldByName(u"rep_num"_s);
    const TField &date = query.FieldByName(u"rep_date"_s);
    // One filled column is enough for a report; a null date then becomes an invalid QDateTime.
    if (number.IsNull() && date.IsNull())
        return std::nullopt;
    return TCorpActionReport{number.AsString(), date.IsNull() ? QDateTime() : date.AsDateTime()};
}

void SetCorpActionReport(int corpActionId, const QString &number, const QDateTime &date)
{
    // An invalid date is stored as null, which GetCorpActionReport reads back as an invalid date.
    ExecSQLFmt(u"update ol_corp_actions set rep_num = :num, rep_date = :dt "
               "where corp_action_id = :id"_s,
               {{u"num"_s, number}, {u"dt"_s, date.isValid() ? QVariant(date) : QVariant()},
                {u"id"_s, corpActionId}});
}

QList<int> GetOrder62DocIDs(const QString &reference)
{
    // The union promises no order, so the ascending order comes from the helper.
    return sortedUniqueIds(lookupColumn(
        u"select doc_id from ol_order62 where corporate_action_reference_qvt = :ref1 "
        "union select doc_id from order63 where reference = :ref2"_s,
        {{u"ref1"_s, reference}, {u"ref2"_s, reference}}));
}

QList<int> GetCorpActionReportDocIDs(const QList<int> &orderDocIds, const QString &reference)
{
    QList<QVariant> found;
    // The reports naming the reference count without any order of it: a report received
    // before the list was sent is still the action's.
    QVariantMap args{{u"reference"_s, reference}};
    QList<QVariant> forms{u"GS610"_s};
    for (const QString &form : TReportWithXmlRegister::FormList())
        forms << form;
    // The parentheses keep the reference and form tests together once the order test is joined to
    // them with "or".
    QString condition =
        u"(reference = :reference and out_form in (%1))"_s.arg(bindList(u"form"_s, forms, args));
    // Added only when there are orders, to avoid an empty "in ()". Two orders give "order_doc_id
    // in (:order0, :order1) or (reference = :reference and out_form in (:form0, :form1, :form2,
    // :form3))".
    if (!orderDocIds.isEmpty())
        condition = u"order_doc_id in (%1) or "_s.arg(bindList(
                        u"order"_s, QList<QVariant>(orderDocIds.begin(), orderDocIds.end()), args)) +
                    condition;
    found << lookupColumn(u"select distinct doc_id from reports where "_s + condition, args);
    found << lookupColumn(u"select doc_id from ol_advice where reference = :reference"_s,
                          {{u"reference"_s, reference}});
    // A document found by both queries is reduced to one entry here.
    return sortedUniqueIds(found);
}

int CompareWithLatestReport(qint64 reportId, int corpActionId)
{
    const QString reference = GetCorpActionReference(corpActionId);
    const QList<int> reports =
        GetCorpActionReportDocIDs(GetOrder62DocIDs(reference), reference);
    // Also keeps an empty list out of the "in" below.
    if (reports.isEmpty())
        return 2;
    QVariantMap args;
    const QString docs =
        bindList(u"doc"_s, QList<QVariant>(reports.begin(), reports.end()), args);
    const QList<QVariant> ids = lookupColumn(
        u"select report_id from reports where doc_id in (%1) order by report_id desc"_s.arg(docs),
        args);
    // Ids come in descending order, so the front is the newest. With 90, 70 and 50, report 90 or
    // 95 gives 2, report 70 gives 0 and report 80 gives 1.
    if (ids.isEmpty() || reportId >= ids.front().toLongLong())
        return 2;
    const bool older = std::any_of(ids.begin(), ids.end(),
                                   [reportId](const QVariant &id) {
                                       return id.toLongLong() == reportId;
                                   });
    return older ? 0 : 1;
}

bool HasExecutedNewList(int docId)
{
    return HasExecutedNewList(
        docId,
        lookupText(
            u"select corporate_action_reference_qvt from ol_order62 where doc_id = :doc_id"_s,
            {{u"doc_id"_s, docId}}));
}

bool HasExecutedNewList(int docId, const QString &reference)
{
    // The list itself is excluded, so an executed list does not find itself.
    return lookupInt(u"select count(*) from documents d inner join ol_order62 o62 "
                     "on d.doc_id = o62.doc_id where o62.message_function = 'NEWM' "
                     "and d.doc_status in ('EXECUTE') and d.doc_id <> :doc_id "
                     "and o62.corporate_action_reference_qvt = :reference"_s,
                     {{u"doc_id"_s, docId}, {u"reference"_s, reference}}, 0) != 0;
}

namespace {

// The shareholders of a document's register lists, for the deletions below.
constexpr char16_t kListShareholders[] =
    u"select ol_shareholder_id from ol_shareholders where ol_register_id in "
    "(select ol_register_id from ol_register_list where doc_id = :doc_id)";

// The order matters: the subselects find their rows through ol_shareholders and ol_register_list,
// so those two tables are emptied last. Blocked rows go before the balances for the same reason.
// Must run inside inOneUnit, as it opens no transaction itself.
void deleteRegisterListRows(int docId)
{
    const QString shareholders = QString::fromUtf16(kListShareholders);
    const QVariantMap args{{u"doc_id"_s, docId}};
    ExecSQLFmt(u"delete from ol_blocked where ol_sec_balance_id in (select ol_sec_balance_id "
               "from ol_sec_balances where ol_shareholder_id in (%1))"_s.arg(shareholders),
               args);
    ExecSQLFmt(u"delete from ol_sec_balances where ol_shareholder_id in (%1)"_s.arg(shareholders),
               args);
    // The shared person tables hold the directory's owners ('DO'), contragents and order pages
    // under the same numbers: only the shareholders' own rows go.
    for (const char16_t *table : {u"phones", u"person_reg_docs", u"ol_codes", u"bank_props"})
        ExecSQLFmt(u"delete from %1 where person_type = 'O2' and person_id in (%2)"_s.arg(
                       QString::fromUtf16(table), shareholders),
                   args);
    ExecSQLFmt(u"delete from ol_tax_exempts where ol_shareholder_id in (%1)"_s.arg(shareholders),
               args);
    ExecSQLFmt(u"delete from ol_shareholders where ol_register_id in (select ol_register_id "
               "from ol_register_list where doc_id = :doc_id)"_s,
               args);
    ExecSQLFmt(u"delete from ol_register_list where doc_id = :doc_id"_s, args);
}

// One transaction, or a savepoint of the caller's: a failure leaves nothing half deleted.
template <typename Work>
void inOneUnit(Work work)
{
    TTransactionScope transaction;
    TSavepointScope savepoint;
    // An exception here skips both Release and Commit. The savepoint, declared last, is then
    // unwound before the transaction.
    work();
    savepoint.Release();
    transaction.Commit();
}

} // namespace

void DeleteRegisterList(int docId)
{
    inOneUnit([docId] { deleteRegisterListRows(docId); });
}

void ClearOwnerListRows(int docId)
{
    inOneUnit([docId] {
        // Calls the row helper rather than DeleteRegisterList, so all the deletions share this one
        // unit.
        deleteRegisterListRows(docId);
        const QVariantMap args{{u"doc_id"_s, docId}};
        ExecSQLFmt(u"delete from ol_order62_rest where doc_id = :doc_id"_s, args);
        ExecSQLFmt(u"delete from ol_order62 where doc_id = :doc_id"_s, args);
    });
}

QString MakeNumberedCode(const QString &code, int number)
{
    const QString digits = QString::number(number);
    // With number 12 a 25-character code keeps 17 characters, and 17 + 1 + 2 = 20; "ABC" becomes
    // "ABC_12". Long codes may be cut to the same text, so each shareholder of a list needs a
    // different number.
    return code.left(std::max<qsizetype>(0, 19 - digits.size())) + u'_' + digits;
}

bool TReportWithXmlRegister::IsXmlRegisterForm(const QString &formCode)
{
    // The match is exact and case-sensitive.
    return FormList().contains(formCode);
}

const QStringList &TReportWithXmlRegister::FormList()
{
    // Built once, so the returned reference stays valid between calls.
    static const QStringList forms{u"GS062"_s, u"IS062"_s, u"GS070"_s};
    return forms;
}

} // namespace tarn
