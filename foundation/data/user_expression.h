#pragma once

#include <QList>
#include <QString>

namespace tarn {

class TDataSet;
class TField;

// One line of a grid's per-field filter list: a field of the dataset and the expression the
// user typed for it (empty: no filter on that field).
struct TFieldExpression
{
    QString FieldName;
    QString Expression;
};
using TFieldExpressions = QList<TFieldExpression>;

// Translates the users' short filter expressions into a dataset filter text (see
// CompileFilter): per field, "," means "and", ".." means "*", lower-case "and" and "or" between
// blanks join values, and a value may start with one of > < = ! (not equal); values of text,
// date and time fields are quoted. Fields are joined with " and " in list order. Throws
// EFilterError when a field with an expression is not in the dataset.
QString ParseUserExpression(const TFieldExpressions &expressions, const TDataSet &dataSet);

// One value of one field as a filter condition, e.g. "qty >5" or "\"full name\" ='ab'".
QString MakeFieldCondition(const TField &field, const QString &part);

} // namespace tarn
