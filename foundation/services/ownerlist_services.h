#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

// What the document store needs of the owner lists and corporate actions, which install the
// hooks at start-up. An unset hook means that part is not there: callers treat it as "no
// code".

// Kind of bank requisites.
enum class TBankPropType : int {
    Rouble = 0,   // code "R"
    Currency = 1, // code "C"
};

// "R" or "C".
QString BankPropTypeCode(TBankPropType type);

// Hooks: order editing reaches the owner lists and corporate actions, a library above it. The
// document manager gets its owner-list operations as parts (TOwnerListOperations).
struct TOwnerListServices
{
    // Copies the owner list of one order-62 document into another whose header row exists
    // (CopyOwnerList of the owner lists), on the calling thread's connection and transaction.
    std::function<void(int sourceDocId, int targetDocId)> CopyOwnerList;

    // What the order editor's corporate-action toolbar asks (unset: the buttons refuse).
    // ol_corp_actions.corp_action_id of a corporate-action document.
    std::function<int(int docId)> GetCorpActionIDByDocID;
    // The newest notice of the corporate action of the document; throws Exception "Для
    // корпоративного действия не найдено ни одного "Уведомления ..."" when there is none.
    std::function<int(int docId)> GetLastAdviceDocID;
    // The owner-list documents of a corporate-action reference. A typed list, never a text
    // pasted into SQL: callers bind each id.
    std::function<QList<int>(const QString &reference)> GetOrder62DocIDs;
    // The report and notice documents of a corporate action, given its owner-list documents.
    std::function<QList<int>(const QList<int> &orderDocIds, const QString &reference)>
        GetCorpActionReportDocIDs;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TOwnerListServices &OwnerListServices();

} // namespace tarn
