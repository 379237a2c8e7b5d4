/*
 * Answers small questions about the reference directories, with bound values in every select. The
 * plain text readers go through lookupFirstText, which borrows the thread's document query slot,
 * copies the first value and closes the query. FindTrztContragent and GetUserIdByCode do the same
 * by hand, as they need several columns or a number. Names of issuers and issue types pass through
 * lookupCachedName, which asks the database on a cache miss only. GetSigKeyList walks many rows
 * and so holds a slot of its own.
 */
#include "reference_lookups.h"

#include "name_cache.h"

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The first column of the first row of a statement in the document query slot; empty when
// there is no row or the value is null.
static QString lookupFirstText(const QString &sql, const QVariantMap &args)
{
    const int slot = GetDocQueryIndex();
    OpenSQLFmt(sql, args, {}, slot);
    TQVTQuery &query = DU()->GetSQLs(slot);
    QString text;
    // Taking field 0 by position lets each caller select the column it needs without naming it
    // twice; the value is copied before Close ends access to the row.
    if (!query.IsEmpty())
        text = query.GetStr(query.Field(0)->FieldName());
    query.Close();
    return text;
}

// Reads the table securities itself, where the other security readers go to v_securities.
QString GetSecurityType07(const QString &securityCode)
{
    return lookupFirstText(u"select sec_type_07 from securities where security_c = :code"_s,
                           {{u"code"_s, securityCode}});
}

QString GetSecurityShortName(const QString &securityCode)
{
    return lookupFirstText(u"select short_name from v_securities where security_c = :code"_s,
                           {{u"code"_s, securityCode}});
}

QString GetSecurityShortNameByRegNum(const QString &regNum)
{
    return lookupFirstText(u"select short_name from v_securities where state_regi = :reg"_s,
                           {{u"reg"_s, regNum}});
}

QString GetSecurityCodeByRegNum(const QString &regNum)
{
    return lookupFirstText(u"select security_c from v_securities where state_regi = :reg"_s,
                           {{u"reg"_s, regNum}});
}

QString GetSecurityRegistrarCode(const QString &securityCode)
{
    return lookupFirstText(
        u"select registrator_code from v_securities where security_c = :code"_s,
        {{u"code"_s, securityCode}});
}

// The single-value helper answers -1 unless exactly one row comes back: such codes are not
// cached, so a name added to the directory later is found on the next call.
static QString lookupCachedName(const QString &sql, const QString &code, TNameCache &cache)
{
    // Find answers an optional, so a name stored as an empty text still counts as a hit and is not
    // asked again.
    if (const std::optional<QString> cached = cache.Find(code))
        return *cached;
    const QString value = GetSQLValueFmt(sql, {{u"code"_s, code}}).toString();
    if (value == u"-1"_s)
        return {};
    cache.Add(code, value);
    return value;
}

QString GetIssuerShortName(const QString &personCode, TNameCache &cache)
{
    return lookupCachedName(u"select short_name from issuers where person_code = :code"_s,
                            personCode, cache);
}

QString GetIssuerShortName(const QString &personCode)
{
    return GetIssuerShortName(personCode, IssuerNameCache());
}

QString GetIssueTypeName(const QString &issueType, TNameCache &cache)
{
    return lookupCachedName(u"select issue_name from security_type_07 where issue_type = :code"_s,
                            issueType, cache);
}

QString GetIssueTypeName(const QString &issueType)
{
    return GetIssueTypeName(issueType, IssueTypeNameCache());
}

QString GetPersonAccountCode(const QString &personCode, const QString &accountType)
{
    // There is no order by: among several accounts of the type, the one the database happens to
    // return first is taken.
    return lookupFirstText(u"select account_code from accounts where person_code = :code "
                           "and account_type = :type"_s,
                           {{u"code"_s, personCode}, {u"type"_s, accountType}});
}

QString GetSigKeyList(const QString &personCode, bool shortIds, bool fullIds,
                      const QString &separator)
{
    const bool cut = shortIds && !fullIds;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select key_id from sig_keys where person_code = :code"_s,
                                 {{u"code"_s, personCode}});
    QStringList ids;
    PreScan(&query);
    while (Scan(query)) {
        const QString id = query.GetStr(u"key_id"_s);
        // With shortIds alone "AB12CD34" is listed as "AB12"; an id shorter than four characters
        // stays whole.
        ids << (cut ? id.left(4) : id);
    }
    // A participant without keys gives an empty text, a single key gives its id without a
    // separator.
    return ids.join(separator);
}

std::optional<TTrztContragent> FindTrztContragent(const QString &personCode, const QString &inn)
{
    const int slot = GetDocQueryIndex();
    // A non-empty person code decides alone: inn is then ignored even when no depositor matches,
    // so there is no fallback to the client search.
    if (!personCode.isEmpty()) {
        OpenSQLFmt(u"select * from trzt_contragents where person_code = :code "
                   "and contragent_type = 'D'"_s,
                   {{u"code"_s, personCode}}, {}, slot);
    } else {
        OpenSQLFmt(u"select * from trzt_contragents where inn = :inn and contragent_type = 'C'"_s,
                   {{u"inn"_s, inn}}, {}, slot);
    }
    TQVTQuery &query = DU()->GetSQLs(slot);
    std::optional<TTrztContragent> found;
    if (!query.IsEmpty()) {
        found = TTrztContragent{query.GetStr(u"location"_s), query.GetStr(u"address"_s),
                                query.GetStr(u"person_code"_s)};
    }
    query.Close();
    return found;
}

QString GetUserCode(int userId)
{
    return lookupFirstText(u"select user_code from s_users where user_id = :id"_s,
                           {{u"id"_s, userId}});
}

int GetUserIdByCode(const QString &userCode)
{
    const int slot = GetDocQueryIndex();
    OpenSQLFmt(u"select user_id from s_users where user_code = :code"_s,
               {{u"code"_s, userCode}}, {}, slot);
    TQVTQuery &query = DU()->GetSQLs(slot);
    // This reader does not use lookupFirstText, whose empty text would not tell a missing row from
    // an empty value; here a missing row must give -1.
    const int id = query.IsEmpty() ? -1 : query.GetInt(u"user_id"_s);
    query.Close();
    return id;
}

} // namespace tarn
