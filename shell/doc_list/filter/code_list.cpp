/*
 * Runs the query once, during construction, and copies each row's code and name into two parallel
 * lists, so one index serves both.
 */
#include "code_list.h"

#include <foundation/dm/data_module.h>

namespace tarn {

TCodeList::TCodeList(const QString &sql, const QString &nameField, const QString &codeField,
                     const QVariantMap &binds)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, binds);
    PreScan(&query);
    while (Scan(query)) {
        m_codes.append(query.GetStr(codeField));
        m_names.append(query.GetStr(nameField));
    }
    query.Close();
}

} // namespace tarn
