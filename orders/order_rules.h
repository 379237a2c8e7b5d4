#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarn {

// The field rules of table order_checks, by order descriptor and variant. Calling thread's
// data module; values bound; database failures pass as EDatabaseError.

struct TOrderCheckRule
{
    QString FieldName;
    bool Required = false;
    int Length = 0; // 0: no length rule
    QString Caption;
    bool LatinOnly = false; // check_type "R"
};

// The fields the variant's rules mark required for the document, its descriptor read through
// its data table: tranzit_docs for a transit document, orders otherwise.
QStringList GetRequiredRuleFields(int docId, bool tranzitDocument, const QString &variant);

// The rules of the descriptor's variant for a check of the document. A query that finds no
// rule is remembered for its connection, document, descriptor and variant: the next call for
// exactly these answers nothing without asking, as pages of one document check one after
// another. Any other call asks again.
QList<TOrderCheckRule> GetOrderCheckRules(int docId, int orderDescId, const QString &variant);

// Digits, Latin letters and ".,-()+:?" only (the empty text passes).
bool IsLatinOnlyText(const QString &text);

} // namespace tarn
