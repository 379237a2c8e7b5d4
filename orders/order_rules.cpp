/*
 * Reads the field rules of order_checks and tests text against the Latin character set.
 * GetRequiredRuleFields finds the descriptor through the document's own row, while
 * GetOrderCheckRules is given it and remembers the last query if that found nothing. The memory is
 * one static entry shared by all callers, which is why it belongs to the GUI thread.
 */
#include "order_rules.h"

#include <foundation/dm/data_module.h>
#include <foundation/text/text_utils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QStringList GetRequiredRuleFields(int docId, bool tranzitDocument, const QString &variant)
{
    // The data table is one of two code constants.
    const QString table = tranzitDocument ? u"tranzit_docs"_s : u"orders"_s;
    // The join supplies the descriptor, so a document without a row in the chosen table gives an
    // empty list, just as one without required fields does.
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select oc.field_name, oc.required from "_s + table +
                      u" o, order_checks oc where o.doc_id = :doc_id and o.order_desc_id = "
                      "oc.order_desc_id and oc.variant = :variant"_s,
                  {{u"doc_id"_s, docId}, {u"variant"_s, variant}});
    QStringList fields;
    PreScan(&query);
    while (Scan(query)) {
        if (query.GetStr(u"required"_s) == u"Y"_s)
            fields.append(query.GetStr(u"field_name"_s));
    }
    return fields;
}

namespace {

// The last rule query that found nothing.
struct TEmptyRuleQuery
{
    QString Connection;
    int DocId = 0;
    int OrderDescId = 0;
    QString Variant;
    // False until a query has found no rules, so that the default values above cannot match a real
    // call.
    bool Valid = false;

    bool Matches(const QString &connection, int docId, int orderDescId,
                 const QString &variant) const
    {
        return Valid && Connection == connection && DocId == docId && OrderDescId == orderDescId &&
               Variant == variant;
    }
};

} // namespace

// GUI thread: the pages check there, one at a time.
static TEmptyRuleQuery &lastEmptyRuleQuery()
{
    static TEmptyRuleQuery last;
    return last;
}

QList<TOrderCheckRule> GetOrderCheckRules(int docId, int orderDescId, const QString &variant)
{
    // The connection is part of the key because the same ids can carry other rules in another
    // database. Without a data module the key holds an empty string.
    const QString connection = DU() ? DU()->Connection() : QString();
    TEmptyRuleQuery &last = lastEmptyRuleQuery();
    // Suppose document 7, descriptor 12, variant "A" has no rules: the first call asks the
    // database and the second returns here. A call for variant "B" then replaces the entry, so "A"
    // is queried again afterwards.
    if (last.Matches(connection, docId, orderDescId, variant))
        return {};
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select oc.variant, oc.field_name, oc.required, oc.length, oc.caption, "
                  "oc.check_type from order_checks oc where oc.order_desc_id = :desc_id "
                  "and oc.variant = :variant"_s,
                  {{u"desc_id"_s, orderDescId}, {u"variant"_s, variant}});
    QList<TOrderCheckRule> rules;
    PreScan(&query);
    while (Scan(query)) {
        TOrderCheckRule rule;
        rule.FieldName = query.GetStr(u"field_name"_s);
        rule.Required = query.GetStr(u"required"_s) == u"Y"_s;
        rule.Length = query.GetInt(u"length"_s);
        rule.Caption = query.GetStr(u"caption"_s);
        rule.LatinOnly = query.GetStr(u"check_type"_s) == u"R"_s;
        rules.append(rule);
    }
    // Written after a query that found rules too, with Valid false, which drops the earlier entry.
    // If the query throws, this line is not reached and the old entry stays. docId is not used in
    // the query, only in this key, so another document asks afresh.
    last = {connection, docId, orderDescId, variant, rules.isEmpty()};
    return rules;
}

bool IsLatinOnlyText(const QString &text)
{
    // A space is not in the list, so "AB-12" passes and "AB 12" does not.
    return StrCharsInList(
        text, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()+:?");
}

} // namespace tarn
