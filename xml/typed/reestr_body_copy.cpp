// The copy of a transit version's body, persons and bases (TCustomReestrDocUnloader).

#include "reestr_doc_unloader.h"

#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/dm/transaction.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The rows of a statement with their field names, read whole before anything is written.
static QList<TRecordSnapshot> bodyCopyRead(const QString &sql, const QVariantMap &args)
{
    QList<TRecordSnapshot> rows;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    PreScan(&query);
    while (Scan(query))
        rows.append(SaveRecordToVariant(query));
    return rows;
}

// New ids of a named counter, drawn before any row is written: the counters write on a
// connection of their own, which the file database keeps waiting while this one has written in
// an open transaction.
static QList<qint32> bodyCopyNewIds(const QString &counter, qsizetype count)
{
    QList<qint32> ids;
    for (qsizetype i = 0; i < count; ++i)
        ids << GetCounterList(DU()->Connection()).NextId(counter);
    return ids;
}

namespace {

// Appends copies of rows to one table: the saved values by position, then the key, then, when
// idColumn is given, the row's new id. Columns the database numbers itself are left to it.
class TBodyRowAppender
{
public:
    TBodyRowAppender(const QString &table, QString idColumn)
        : m_idColumn(std::move(idColumn))
    {
        // No row: only the table's columns (and so the table to write to) are wanted.
        m_target.Open(u"select * from "_s + table + u" where 1 = 0"_s);
        for (int i = 0; i < m_target->FieldCount(); ++i) {
            if (m_target->Field(i)->DataType() == TFieldType::AutoInc)
                m_generated << m_target->Field(i)->FieldName();
        }
    }

    void Append(const QList<TRecordSnapshot> &rows, const QString &keyColumn, int key,
                const QList<qint32> &ids = {})
    {
        Q_ASSERT(m_idColumn.isEmpty() || ids.size() == rows.size());
        TQVTQuery &target = m_target.Query();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            target.Append();
            RestoreRecordExcept(target, rows.at(i), m_generated);
            target.FieldByName(keyColumn).SetValue(key);
            if (!m_idColumn.isEmpty())
                target.FieldByName(m_idColumn).SetValue(ids.at(i));
            target.Post();
        }
    }

private:
    QString m_idColumn;
    QStringList m_generated;
    TQuerySlot m_target;
};

} // namespace

void TCustomReestrDocUnloader::InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const
{
    const QVariantMap source{{u"id"_s, sourceTranzitDocId}};
    const QList<TRecordSnapshot> body =
        bodyCopyRead(u"select * from "_s + TableName() + u" where tranzit_doc_id = :id"_s, source);
    const QList<TRecordSnapshot> persons =
        bodyCopyRead(u"select * from pg_person_dtl_info where tranzit_doc_id = :id"_s, source);
    QList<QList<TRecordSnapshot>> personDocs;
    QList<QList<qint32>> personDocIds;
    for (const TRecordSnapshot &person : persons) {
        personDocs << bodyCopyRead(u"select * from person_reg_docs where person_id = :id "
                                   "and person_type in ('D', 'R', 'S', 'C')"_s,
                                   {{u"id"_s, GetVarFieldValue(person, u"person_dtl_id"_s)}});
    }
    const QList<TRecordSnapshot> bases =
        bodyCopyRead(u"select * from pg_based_info where tranzit_doc_id = :id"_s, source);
    const QList<qint32> personIds = bodyCopyNewIds(u"person_dtl_id"_s, persons.size());
    for (const QList<TRecordSnapshot> &docs : personDocs)
        personDocIds << bodyCopyNewIds(u"person_reg_doc_id"_s, docs.size());
    const QList<qint32> baseIds = bodyCopyNewIds(u"based_info_id"_s, bases.size());

    TTransactionScope transaction;
    TBodyRowAppender(TableName(), {}).Append(body, u"tranzit_doc_id"_s, targetTranzitDocId);
    if (!persons.isEmpty()) {
        TBodyRowAppender personRows(u"pg_person_dtl_info"_s, u"person_dtl_id"_s);
        TBodyRowAppender docRows(u"person_reg_docs"_s, u"person_reg_doc_id"_s);
        for (qsizetype i = 0; i < persons.size(); ++i) {
            personRows.Append({persons.at(i)}, u"tranzit_doc_id"_s, targetTranzitDocId,
                              {personIds.at(i)});
            docRows.Append(personDocs.at(i), u"person_id"_s, personIds.at(i), personDocIds.at(i));
        }
    }
    if (!bases.isEmpty()) {
        TBodyRowAppender(u"pg_based_info"_s, u"based_info_id"_s)
            .Append(bases, u"tranzit_doc_id"_s, targetTranzitDocId, baseIds);
    }
    transaction.Commit();
}

} // namespace tarn
