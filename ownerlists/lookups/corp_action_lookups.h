#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn {

// Questions about corporate actions, their notices and reports and the owner lists (order 62)
// and order-63 documents sent for them, answered straight from the database on the calling
// thread's data module and connection (the GUI thread and the exchange's importers). Every
// reference, code and number is a bound value. Database errors reach the caller unchanged.

// ol_corp_actions.corp_action_id of a corporate-action document; throws Exception
// "Недействительный DocID (docId)" when there is none.
int GetCorpActionIDByDocID(int docId);
// The corporate action's document; throws "Недействительный DocID (corpActionId)".
int GetCorpActionDocID(int corpActionId);
// The action's reference; empty when there is no such action.
QString GetCorpActionReference(int corpActionId);
// -1 when no action has the reference.
int GetCorpActionIDByReference(const QString &reference);
// The corporate action an owner list answers; -1 when none.
int GetOrder62CorpActionID(int docId);
// "Y" / "N" in CalcRegList; true only for "Y".
void SetCorpActionCalcRegList(int corpActionId, bool calculated);
bool IsCorpActionCalcRegList(int corpActionId);
// The action's currency; throws "Недействительный DocID (corpActionId)" for no action.
QString GetCorpActionCurrencyCode(int corpActionId);
// True when the corporate action's document holds a registered owner list.
bool CorpActionHasRegisterList(int corpActionId);

// The newest notice (highest report_id) of the corporate action of a document; throws
// Exception "Для корпоративного действия не найдено ни одного "Уведомления ..."" when there is
// none. One (document, notice) pair is cached for the process; ClearLastAdviceCache (the
// notice importer, on its own thread) empties it, and an answer read while it was emptied is
// not kept.
int GetLastAdviceDocID(int corpActionDocId);
void ClearLastAdviceCache();
// Whether the newest notice came in form "GS161"; its number and date.
bool IsLastAdviceGS161(int corpActionDocId);
QString GetLastAdviceNum(int corpActionDocId);
QDateTime GetLastAdviceDate(int corpActionDocId);

// The security of the action's newest notice when it lists exactly one security that is known
// and not a share ("SHAR"); empty otherwise. UpdateCorpActionSecurityCode stores that answer.
QString GetCorpActionSecurityCode(int corpActionId);
void UpdateCorpActionSecurityCode(int corpActionId);
// The securities of the action's balance rows in row order (a code of several rows several
// times). IsCorpActionSecurity compares whole codes: "ABC" is not one of "ABCD".
QStringList GetCorpActionSecurityList(int corpActionId);
bool IsCorpActionSecurity(int corpActionId, const QString &securityCode);
// The only depo account of the action's rest_type '1' balances whose second character is
// "L"; empty when there are none or several.
QString GetCorpActionAccountCode(int corpActionId);

// The action's report number and date; none when there is no action or both are null.
struct TCorpActionReport
{
    QString Number;
    QDateTime Date;
};
std::optional<TCorpActionReport> GetCorpActionReport(int corpActionId);
void SetCorpActionReport(int corpActionId, const QString &number, const QDateTime &date);

// The owner lists (by corporate_action_reference_qvt) and order-63 documents (by reference) of
// a corporate-action reference, ascending.
QList<int> GetOrder62DocIDs(const QString &reference);
// The reports answering those orders, the reports of the reference in form "GS610" or a form
// with an XML register, and the notices of the reference; ascending, each once.
QList<int> GetCorpActionReportDocIDs(const QList<int> &orderDocIds, const QString &reference);
// 2: no report of the action, or reportId is the newest or newer; 0: an older report of the
// action; 1: none of the action's reports.
int CompareWithLatestReport(qint64 reportId, int corpActionId);
// Whether another owner list of the same reference with message function "NEWM" was executed:
// the reference as the list docId stores it, or as given (the one its page shows, before the
// list is saved).
bool HasExecutedNewList(int docId);
bool HasExecutedNewList(int docId, const QString &reference);

// Deletes the registered owner list of a document: register lists, shareholders, balances,
// blocked rows, tax exemptions and the shareholders' ('O2') identity documents, phones, party
// codes and bank requisites; the directory's and other owners' rows of the shared tables stay.
// One transaction, or a savepoint of the caller's.
void DeleteRegisterList(int docId);
// Empties the owner list of an order: DeleteRegisterList, the rest rows and the header row,
// in one transaction (a savepoint of the caller's).
void ClearOwnerListRows(int docId);

// A shareholder code unique within a list: the owner's code cut to leave room for "_" and the
// number, so the result is at most 20 characters.
QString MakeNumberedCode(const QString &code, int number);

// The report forms that carry an XML owner register: "GS062", "IS062", "GS070".
class TReportWithXmlRegister final
{
public:
    TReportWithXmlRegister() = delete;
    static bool IsXmlRegisterForm(const QString &formCode);
    static const QStringList &FormList();
};

} // namespace tarn
