/*
 * Makes a new version of a tranzit document by copying the current version's row, its agreement
 * row, the dependent rows and the offer file. AddTranzitVersion does the copying, for the same
 * document or another one. CopyTranzitBody calls it for a new document and then resets what must
 * not carry over: description, conversation, delivery limit and agreement mark. The key of the new
 * tranzit_docs row ties the steps together, so that row has to be inserted first. No transaction
 * is opened here, which leaves grouping the statements to the caller.
 */
#include "tranzit_versions.h"

#include "stored_statement.h"

#include <documents/codes/tranzit_groups.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>
#include <documents/services/xml_services.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/column_info.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A table a version's rows are copied through, with the columns the copy leaves to the new row:
// its own generated key and a link of the source's.
struct TTranzitVersionTable
{
    // Goes into the SQL text as a name, so it has to pass trzVersionChecked.
    QString Table;
    // Compared without regard to case. The column tranzit_doc_id need not be listed, because the
    // copy replaces it in every table.
    QStringList Omitted;
};

// Names cannot be bound as values, so each one is checked before it is joined into a statement.
// The argument itself is returned, which lets the check stand inside the expression that builds
// the SQL.
static const QString &trzVersionChecked(const QString &name)
{
    if (!IsPlainSqlIdentifier(name))
        throw Exception(u"Недопустимое имя таблицы или поля: %1"_s.arg(name));
    return name;
}

// The rows of the table whose tranzit_doc_id is source, inserted again under target with every
// column but the omitted ones. A table this database does not have holds nothing to copy; the
// catalog is asked rather than a statement tried, which would spoil a server transaction.
static void trzVersionCopyRows(const TTranzitVersionTable &table, int source, int target)
{
    if (!TableExists(QSqlDatabase::database(DU()->Connection(), false), table.Table))
        return;
    QStringList columns;
    // The rows are collected in full before the first insert, so the select is not being read
    // while its own table grows.
    QList<QVariantList> rows;
    {
        TQuerySlot read;
        read.Open(u"select * from "_s + trzVersionChecked(table.Table) +
                      u" where tranzit_doc_id = :id"_s,
                  {{u"id"_s, source}});
        QList<int> kept;
        for (int i = 0; i < read->FieldCount(); ++i) {
            const QString name = read->Field(i)->FieldName();
            if (name.compare(u"tranzit_doc_id"_s, Qt::CaseInsensitive) == 0 ||
                table.Omitted.contains(name, Qt::CaseInsensitive))
                continue;
            columns << trzVersionChecked(name);
            // Positions are kept in step with columns, so the value at index i of a row belongs to
            // the column at index i.
            kept << i;
        }
        PreScan(&read.Query());
        while (Scan(read.Query())) {
            QVariantList values;
            for (int i : kept)
                values << read->Field(i)->Value();
            rows << values;
        }
    }
    QStringList names;
    for (qsizetype i = 0; i < columns.size(); ++i)
        names << u":v"_s + QString::number(i);
    // For the columns a and b this gives "insert into T (tranzit_doc_id, a, b) values (:target,
    // :v0, :v1)". Numbered placeholders avoid any clash between a column's name and ":target".
    // With no columns left, only the link to the new version is inserted.
    const QString sql = u"insert into "_s + table.Table + u" (tranzit_doc_id"_s +
                        (columns.isEmpty() ? QString() : u", "_s + columns.join(u", "_s)) +
                        u") values (:target"_s +
                        (names.isEmpty() ? QString() : u", "_s + names.join(u", "_s)) + u')';
    for (const QVariantList &values : rows) {
        QVariantMap args{{u"target"_s, target}};
        // The names hold the leading colon needed in the SQL, while the keys of the map go without
        // it.
        for (qsizetype i = 0; i < values.size(); ++i)
            args.insert(names.at(i).mid(1), values.at(i));
        ExecSQLFmt(sql, args);
    }
}

// The tables copied after the agreement table, by the order type.
static QList<TTranzitVersionTable> trzVersionFurtherTables(const QString &orderTypeId,
                                                           const QString &agreementTable)
{
    // This order type has its own pair of tables, copied with all their columns, and none of the
    // property tables below.
    if (orderTypeId == u"4DLOTCH"_s)
        return {{u"rd_payments"_s, {}}, {u"rd_owners"_s, {}}};
    QList<TTranzitVersionTable> tables{{u"trzt_agr_r_prop"_s, {u"trzt_agr_prop_id"_s}},
                                       {u"trzt_agr_c_prop"_s, {u"trzt_agr_prop_id"_s}}};
    // Licences are copied only for agreements held in this table.
    if (agreementTable.compare(u"trzt_SubscrList"_s, Qt::CaseInsensitive) == 0)
        tables << TTranzitVersionTable{u"licence"_s, {u"licence_id"_s}};
    return tables;
}

qint64 TranzitOfferFileId(int tranzitDocId)
{
    // The aggregate gives a null when no file matches, and that becomes 0. Of several matching
    // files the one with the highest id is taken.
    const QVariant id = GetSQLValueFmt(
        u"select max(f.file_id) from files f, tranzit_files_dtl tfd "
        "where f.file_id = tfd.file_id and f.file_type = 'TRZT_PRM' "
        "and tfd.tranzit_doc_id = :id"_s,
        {{u"id"_s, tranzitDocId}});
    return id.isNull() ? 0 : id.toLongLong();
}

qint64 LinkCopiedTranzitFile(qint64 fileId, int tranzitDocId)
{
    // The new link names the copy, so the document does not share a stored file with the source.
    const qint64 copy = CopyStoredFile(fileId, true);
    ExecSQLFmt(u"insert into tranzit_files_dtl (tranzit_doc_id, file_id, store_in_qvt) "
               "values (:id, :file_id, '?')"_s,
               {{u"id"_s, tranzitDocId}, {u"file_id"_s, copy}});
    return copy;
}

int AddTranzitVersion(int sourceDocId, int targetDocId, bool swap)
{
    const int sourceVersion = GetCurrentTranzitDocId(sourceDocId);
    // Without a source row the insert below would select nothing and there would be no new key to
    // copy the other rows under.
    if (sourceVersion <= 0)
        throw Exception(u"Нет текущей версии транзитного документа (DocID=%1)"_s.arg(sourceDocId));
    // The parties' columns in the order the select gives them: exchanged when swapped. The
    // subject goes on with the conversation: an answer keeps the "Тема сообщения" it answers.
    const QString parties = swap ? u"recipient_code, originator_code"_s
                                 : u"originator_code, recipient_code"_s;
    // The new row is current from the start, and its mail address and type begin empty. With swap,
    // a version from A to B becomes one from B to A, while contragent_code is copied unchanged.
    // The cast gives the bound id a type, since in a select list no column supplies one.
    const int newVersion =
        GetSQLValueFmt(u"insert into tranzit_docs (doc_id, is_current, originator_code, "
                       "recipient_code, contragent_code, mail_address, mail_type, store_in_qvt, "
                       "encrypted, max_delivery_time, delivery_timed_out, order_desc_id, "
                       "conversation_id, doc_version_id, subject) "
                       "select cast(:target as integer), 'Y', "_s +
                           parties +
                           u", contragent_code, null, null, 'Y', encrypted, max_delivery_time, "
                           "delivery_timed_out, order_desc_id, conversation_id, doc_version_id, "
                           "subject from tranzit_docs where tranzit_doc_id = :source "
                           "returning tranzit_doc_id"_s,
                       {{u"target"_s, targetDocId}, {u"source"_s, sourceVersion}})
            .toInt();

    const QString orderTypeId = GetOrderTypeId(sourceDocId);
    const QString agreementTable = GetAgreementTableName(orderTypeId);
    // Nothing is omitted here, so the copied row still names the source's offer file until the
    // step below replaces it.
    trzVersionCopyRows({agreementTable, {}}, sourceVersion, newVersion);
    // Each copied agreement row keeps an offer of its own.
    const QVariant offerFile = GetSQLValueFmt(u"select file_id from "_s +
                                                  trzVersionChecked(agreementTable) +
                                                  u" where tranzit_doc_id = :id"_s,
                                              {{u"id"_s, newVersion}});
    // The file id is read back from the new version's row, so this has to follow the copying of
    // the agreement table. A null or a zero means there is no offer to copy.
    if (!offerFile.isNull() && offerFile.toLongLong() > 0) {
        const qint64 copy = CopyStoredFile(offerFile.toLongLong(), true);
        ExecSQLFmt(u"update "_s + agreementTable +
                       u" set file_id = :file_id where tranzit_doc_id = :id"_s,
                   {{u"file_id"_s, copy}, {u"id"_s, newVersion}});
    }
    for (const TTranzitVersionTable &table : trzVersionFurtherTables(orderTypeId, agreementTable))
        trzVersionCopyRows(table, sourceVersion, newVersion);

    // Within one document the old version gives up its mark only after everything is copied. When
    // the target is another document, the source stays current in its own.
    if (sourceDocId == targetDocId)
        ExecSQLFmt(u"update tranzit_docs set is_current = 'N' where tranzit_doc_id = :id"_s,
                   {{u"id"_s, sourceVersion}});
    return newVersion;
}

void CopyTranzitBody(int sourceDocId, int newDocId, int orderDescId)
{
    const QString orderTypeId = GetOrderTypeId(sourceDocId);
    QString originator;
    QDateTime maxDelivery;
    QDateTime sourceDate;
    bool found = false;
    {
        TQuerySlot current;
        current.Open(u"select t.originator_code, t.max_delivery_time, d.doc_date "
                     "from tranzit_docs t, documents d "
                     "where t.doc_id = d.doc_id and t.is_current = 'Y' and t.doc_id = :doc_id"_s,
                     {{u"doc_id"_s, sourceDocId}});
        if (!IsEmptyDS(current.Query())) {
            found = true;
            originator = current->GetStr(u"originator_code"_s).trimmed();
            // A missing limit leaves maxDelivery invalid, which selects the null limit further
            // down.
            if (!current->FieldByName(u"max_delivery_time"_s).IsNull())
                maxDelivery = current->FieldByName(u"max_delivery_time"_s).AsDateTime();
            sourceDate = current->FieldByName(u"doc_date"_s).AsDateTime();
        }
    }
    // A copy of what another participant sent is addressed back to it.
    const bool swap = originator != GetOwnCode() &&
                      GetTranzitGroup(orderTypeId) != TTranzitGroup::tgRepoRequest;
    // Documents with the own code as originator, and those of the group tgRepoRequest, keep their
    // parties as they are.
    const int newVersion = AddTranzitVersion(sourceDocId, newDocId, swap);
    // The copied row still holds the source's order_desc_id, which is replaced by the description
    // of the new document.
    ExecSQLFmt(u"update tranzit_docs set order_desc_id = :desc_id where tranzit_doc_id = :id"_s,
               {{u"desc_id"_s, orderDescId}, {u"id"_s, newVersion}});

    // The delivery limit keeps its distance in whole days from the document's date.
    QVariant newLimit;
    const QDate today = QDate::currentDate();
    // The division drops a started day: with a document date of 1 March 10:00 and a limit of 4
    // March 09:00, the distance is 255600 seconds, so the new limit is midnight two days from
    // today. A document without a limit gets a null that still has the date and time type for
    // binding.
    if (!found)
        newLimit = QDateTime(today, QTime(0, 0));
    else if (maxDelivery.isValid())
        newLimit = QDateTime(today.addDays(sourceDate.secsTo(maxDelivery) / 86400), QTime(0, 0));
    else
        newLimit = QVariant(QMetaType::fromType<QDateTime>());
    // The fresh GUID replaces the conversation id copied from the source, so the new document does
    // not continue the old conversation. The condition is on doc_id, so every version row of the
    // new document is updated.
    ExecSQLFmt(u"update tranzit_docs set conversation_id = :conversation, "
               "max_delivery_time = :limit where doc_id = :doc_id"_s,
               {{u"conversation"_s, CreateGUIDString()},
                {u"limit"_s, newLimit},
                {u"doc_id"_s, newDocId}});
    const QString agreementTable = GetAgreementTableName(orderTypeId);
    // The agreement row was copied with its mark, and an agreement given to the source must not
    // count for the copy.
    ExecSQLFmt(u"update "_s + trzVersionChecked(agreementTable) +
                   u" set agreed = 'N' where tranzit_doc_id = :id"_s,
               {{u"id"_s, newVersion}});
    // The hook is optional and is skipped when unset. It runs last, when the new version's rows
    // are already in their final state.
    if (const auto &copyUnloaderData = XmlServices().CopyUnloaderData)
        copyUnloaderData(orderDescId, GetCurrentTranzitDocId(sourceDocId),
                         newVersion);
}

} // namespace tarn
