/*
 * Enables or disables document actions according to the states of the selected documents. SetRule
 * fills a flat table of yes/no entries, one for each combination of kind, status, keep status,
 * selection size and action. UpdateActions reads the states of the selected documents from the
 * database and enables an action only if the table allows it for all of them. SetDocActionTag
 * marks the actions that take part; the others in the list are left as they are.
 */
#include "availability_actions_manager.h"

#include <foundation/dm/data_module.h>

#include <QAction>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void SetDocActionTag(QAction &action, TTARNActions value)
{
    action.setProperty(kActionCategoryProperty, QString::fromUtf16(kCatDocRelated));
    // The tag is the action's number plus one, so the first action gets 1 and a zero never stands
    // for an action. availabilityGovernedAction takes the one off again.
    action.setProperty(kActionTagProperty, int(value) + 1);
}

void TAvailabilityActionsManager::SetActionList(const QList<QAction *> &actions)
{
    // Replaces the former list. The actions are held through QPointer and not owned, so one that
    // is deleted later turns null and UpdateActions skips it.
    m_actions.clear();
    for (QAction *action : actions)
        m_actions.append(action);
}

// The indexes of the set's values; every index below count for the empty set.
template <typename E> static std::vector<int> availabilityIndexes(const QList<E> &set, int count)
{
    std::vector<int> indexes;
    if (set.isEmpty()) {
        for (int i = 0; i < count; ++i)
            indexes.push_back(i);
    } else {
        for (const E value : set)
            indexes.push_back(int(value));
    }
    return indexes;
}

// The entry of (kind, status, keep status, size, action), the action varying fastest.
static std::size_t availabilityRuleIndex(int kind, int status, int keep, int size, int action)
{
    // Works like a number with mixed digits: each step multiplies by the size of the next
    // dimension and adds its index. With kind, status and keep at 0, size 1 and action 2 give
    // kTARNActionCount + 2. SetRule and Rule must both use this function, or they would address
    // different entries.
    return ((((std::size_t(kind) * kDocStatusCount + std::size_t(status)) * kDocKeepStatusCount +
              std::size_t(keep)) *
                 kAmmountDocCount +
             std::size_t(size)) *
            kTARNActionCount) +
           std::size_t(action);
}

void TAvailabilityActionsManager::SetRule(const QList<TDocTypeExt> &kinds,
                                          const QList<TDocStatus> &statuses,
                                          const QList<TDocKeepStatus> &keepStatuses,
                                          const QList<TAmmountDoc> &sizes,
                                          const QList<TTARNActions> &actions, bool value)
{
    // An empty list means the whole dimension, so a call with five empty lists sets the entire
    // table. Later calls overwrite earlier ones, so broad rules have to come before their
    // exceptions.
    const std::vector<int> k = availabilityIndexes(kinds, kDocTypeExtCount);
    const std::vector<int> s = availabilityIndexes(statuses, kDocStatusCount);
    const std::vector<int> p = availabilityIndexes(keepStatuses, kDocKeepStatusCount);
    const std::vector<int> a = availabilityIndexes(sizes, kAmmountDocCount);
    const std::vector<int> c = availabilityIndexes(actions, kTARNActionCount);
    for (const int kind : k)
        for (const int status : s)
            for (const int keep : p)
                for (const int size : a)
                    for (const int action : c)
                        m_rules.set(availabilityRuleIndex(kind, status, keep, size, action), value);
}

bool TAvailabilityActionsManager::Rule(const TDocStateExt &state, TAmmountDoc size,
                                       TTARNActions action) const
{
    return m_rules.test(availabilityRuleIndex(int(state.DocTypeExt), int(state.DocStatus),
                                              int(state.KeepStatus), int(size), int(action)));
}

// Ids are bound in batches: a whole list selected at once would pass the databases' limits
// on the number of parameters of one statement.
static constexpr int kAvailabilityIdBatch = 500;

static void availabilityReadStates(const QList<int> &ids, TDocStateExtArray &states)
{
    QStringList placeholders;
    QVariantMap args;
    // Ids are bound by name: for 17 and 42 the condition becomes "in (:id0,:id1)" with id0 = 17
    // and id1 = 42. An empty list would give "in ()", but GetDocStates never passes one.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString name = u"id"_s + QString::number(i);
        placeholders.append(u':' + name);
        args.insert(name, ids.at(i));
    }
    TQuerySlot slot;
    // The outer joins keep documents that have no transit or report row; their order_type_id or
    // out_form is then null.
    TQVTQuery &query =
        slot.Open(u"select d.doc_type, d.doc_status, d.keep_status, od.order_type_id, r.out_form "
                  "from documents d "
                  "left outer join v_current_trzt_docs td on d.doc_id = td.doc_id "
                  "left outer join order_descriptors od on td.order_desc_id = od.order_desc_id "
                  "left outer join reports r on d.doc_id = r.doc_id "
                  "where d.doc_id in ("_s +
                      placeholders.join(u',') + u')',
                  args);
    PreScan(&query);
    while (Scan(query)) {
        const TDocType type = StrToDocType(query.GetStr(u"doc_type"_s));
        // Only reports and transit documents need a code to find their extended type; for the rest
        // it stays empty.
        QString code;
        if (type == TDocType::dtReport)
            code = query.GetStr(u"out_form"_s);
        else if (type == TDocType::dtTranzit)
            code = query.GetStr(u"order_type_id"_s);
        states.append({DocTypeToExt(type, code), StrToDocStatus(query.GetStr(u"doc_status"_s)),
                       StrToDocKeepStatus(query.GetStr(u"keep_status"_s))});
    }
}

TDocStateExtArray TAvailabilityActionsManager::GetDocStates(const QList<int> &docIds)
{
    TDocStateExtArray states;
    // For 1200 ids this runs three queries, of 500, 500 and 200, as mid stops at the end of the
    // list. An empty list runs none.
    for (qsizetype from = 0; from < docIds.size(); from += kAvailabilityIdBatch)
        availabilityReadStates(docIds.mid(from, kAvailabilityIdBatch), states);
    return states;
}

// The table index of a governed action; -1 for every other action.
static int availabilityGovernedAction(const QAction &action)
{
    if (action.property(kActionCategoryProperty).toString() != QStringView(kCatDocRelated))
        return -1;
    bool ok = false;
    const int tag = action.property(kActionTagProperty).toInt(&ok);
    // A missing or non-numeric tag and one outside 1..kTARNActionCount give -1, so a wrong tag
    // cannot lead to an index outside the table.
    return ok && tag >= 1 && tag <= kTARNActionCount ? tag - 1 : -1;
}

void TAvailabilityActionsManager::UpdateActions(const QList<int> &docIds)
{
    const TDocStateExtArray states = GetDocStates(docIds);
    // A selection of many documents mostly repeats few states: each is looked up once.
    TDocStateExtArray distinct;
    for (const TDocStateExt &state : states) {
        if (!distinct.contains(state))
            distinct.append(state);
    }
    // Counted from states, not from distinct: two documents in the same state leave one distinct
    // entry but are still a selection of many.
    const TAmmountDoc size = states.size() > 1 ? TAmmountDoc::adMany : TAmmountDoc::adOne;
    for (const QPointer<QAction> &action : std::as_const(m_actions)) {
        if (!action)
            continue;
        const int governed = availabilityGovernedAction(*action);
        if (governed < 0)
            continue;
        // With no states, as for an empty selection, governed actions are disabled; otherwise a
        // single state that forbids the action is enough to disable it.
        bool enabled = !distinct.isEmpty();
        for (const TDocStateExt &state : std::as_const(distinct))
            enabled = enabled && Rule(state, size, TTARNActions(governed));
        action->setEnabled(enabled);
    }
}

} // namespace tarn
