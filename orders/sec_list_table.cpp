/*
 * Builds the statement behind one securities list from a document id and an optional direction.
 * SetLines stores both values and closes the table, and EffectiveStatement puts them into the
 * select as parameters, so a change of lines shows once the table is opened again.
 */
#include "sec_list_table.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TSecListTable::TSecListTable(QObject *parent)
    : TOrderBodyTable(parent)
{
    SetTableName(u"order_sec"_s);
}

TSecListTable::~TSecListTable() = default;

void TSecListTable::SetLines(int docId, const QString &secDir)
{
    // The same lines on an open table keep it open, with its rows as they are.
    if (docId == m_docId && secDir == m_secDir && Active())
        return;
    Close();
    m_docId = docId;
    m_secDir = secDir;
}

TSqlDataSet::TStatement TSecListTable::EffectiveStatement() const
{
    TStatement statement;
    statement.Sql = u"select os.*, cast(null as varchar(120)) as short_name from order_sec os "
                    "where os.doc_id = :doc_id"_s;
    statement.Params.Set(u"doc_id"_s, m_docId);
    if (!m_secDir.isEmpty()) {
        statement.Sql += u" and os.sec_dir = :sec_dir"_s;
        statement.Params.Set(u"sec_dir"_s, m_secDir);
    }
    statement.Sql += u" order by os.order_sec_id"_s;
    return statement;
}

} // namespace tarn
