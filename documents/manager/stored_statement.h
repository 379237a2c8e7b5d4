#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tarn {

// Stored statements (table sqls) are format texts whose items are filled by the program:
// "%s" and "%d", "%<n>:s" and "%<n>:d" for the argument at position n (the next plain item then
// takes n + 1), and "%%" for "%". Only code-made values may fill them: an "%s" argument must be
// a plain SQL identifier (a table or column name), a "%d" argument an integer. Any other item,
// a missing argument or a value of the wrong kind throws Exception naming the statement.
QString FormatStoredStatement(const QString &text, const QVariantList &args);

// The same statement with its integer items outside quoted literals as bound placeholders:
// one text for every value, so a statement run per document is prepared once.
struct TBoundStoredStatement
{
    QString Sql;
    QVariantMap Binds;
};
TBoundStoredStatement BindStoredStatement(const QString &text, const QVariantList &args);

// Letters, digits and "_", not starting with a digit, at most 63 characters: a name that needs
// no quoting on either database and can change nothing but the name it stands for.
bool IsPlainSqlIdentifier(const QString &name);

} // namespace tarn
