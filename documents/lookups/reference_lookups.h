#pragma once

#include <QString>

#include <optional>

namespace tarn {

class TNameCache;

// Small typed readers of the reference directories (securities, issuers, issue types,
// accounts, signature keys, transit counterparties, users) shared by order pages, importers,
// exporters and the exchange. Each runs on the calling thread's data module, which must exist;
// codes are bound values and compared exactly. Unless said otherwise a reader uses the
// thread's document query slot and reads its answer at once, so it must not be called while
// a caller walks that slot's rows. An unknown code answers an empty text; database failures
// pass as EDatabaseError.

// securities.sec_type_07 of the security.
QString GetSecurityType07(const QString &securityCode);
// Readers of v_securities: the short name by security code or by state registration number,
// the security code by registration number, the registrar's code by security code. The
// first row answers when several match.
QString GetSecurityShortName(const QString &securityCode);
QString GetSecurityShortNameByRegNum(const QString &regNum);
QString GetSecurityCodeByRegNum(const QString &regNum);
QString GetSecurityRegistrarCode(const QString &securityCode);

// The issuer's short name and the issue type's name, answered from the program's name caches
// (IssuerNameCache, IssueTypeNameCache) once read. Only a code with exactly one row is cached;
// any other answers empty and is asked again next time. The overloads with a cache use that
// cache instead; any thread.
QString GetIssuerShortName(const QString &personCode);
QString GetIssuerShortName(const QString &personCode, TNameCache &cache);
QString GetIssueTypeName(const QString &issueType);
QString GetIssueTypeName(const QString &issueType, TNameCache &cache);

// account_code of the participant's first account of the type.
QString GetPersonAccountCode(const QString &personCode, const QString &accountType);

// The participant's signature key ids, each followed by the separator but the last; with
// shortIds (ignored when fullIds is set) each id is cut to its first 4 characters. Runs in a
// query slot of its own.
QString GetSigKeyList(const QString &personCode, bool shortIds, bool fullIds,
                      const QString &separator);

// A counterparty of transit documents.
struct TTrztContragent
{
    QString Location;
    QString Address;
    QString PersonCode;
};
// With a person code, the depositor ('D') of that code; otherwise the client ('C') of the INN.
// The first matching row; nothing when none matches.
std::optional<TTrztContragent> FindTrztContragent(const QString &personCode, const QString &inn);

// s_users.user_code of the id; empty when none.
QString GetUserCode(int userId);
// s_users.user_id of the login name; -1 when none.
int GetUserIdByCode(const QString &userCode);

} // namespace tarn
