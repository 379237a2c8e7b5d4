#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tarn {

// Codes and their names read from the database, in the order of the query's rows: one line
// "code=name" per row. A value; built on the calling thread's data module.
class TCodeList
{
public:
    // Runs sql (its values bound from binds) on a pooled query and keeps, per row, the text of
    // codeField, "=" and the text of nameField. Database failures throw EDatabaseError.
    TCodeList(const QString &sql, const QString &nameField, const QString &codeField,
              const QVariantMap &binds = {});

    int Count() const { return int(m_codes.size()); }
    // Index from 0 to Count() - 1.
    QString Code(int index) const { return m_codes.at(index); }
    QString Name(int index) const { return m_names.at(index); }
    QString Line(int index) const { return Code(index) + u'=' + Name(index); }
    const QStringList &Names() const { return m_names; }

private:
    QStringList m_codes;
    QStringList m_names;
};

} // namespace tarn
