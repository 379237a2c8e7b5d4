/*
 * Writes and queries the import journal through bound SQL. Keys link the rows: the run's row comes
 * first, package rows carry its import_id, and file rows carry their package_id. A package counts
 * as processed only when several calls have come together: its file stored with a hash, linked to
 * its row, that row marked imported, and the run's row inserted as a success. IsPackageProcessed
 * joins exactly these.
 */
#include "import_journal.h"

#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>

#include <QVariant>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Texts longer than their column would fail on the server; blank ones are null.
static QVariant journalText(const QString &text, int width)
{
    // Trimming serves only the test: a text with content keeps its outer spaces, and one of 300
    // characters with width 255 keeps its first 255.
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return text.left(width);
}

static qint64 journalInsertReturning(const QString &sql, const QVariantMap &args,
                                     const QString &key)
{
    // Opened as a query, since "returning" hands back a row; key must be the column named there.
    TQuerySlot slot;
    slot.Open(sql, args);
    return slot->GetValue(key).toLongLong();
}

qint64 InsertImport(bool success)
{
    return journalInsertReturning(
        u"insert into imports (user_id, import_date, success) values (:user_id, "_s
            + GetCurrentDateForSQLStatement() + u", :success) returning import_id"_s,
        {{u"user_id"_s, SettingsStore()->GetInt(u"UserID"_s)},
         {u"success"_s, success ? u"Y"_s : u"N"_s}},
        u"import_id"_s);
}

void InsertImportAction(qint64 importId, qint64 objectId, bool isPackage, const QString &errorText,
                        bool success, const QString &actionName)
{
    // The name is cut after upper-casing because that can lengthen a text. For example,
    // "decrypt_package" is stored as "DECRYPT_PACK".
    ExecSQLFmt(u"insert into imp_actions (import_id, object_id, pkg_or_file, action_name, "
               "success, error_message) values (:import_id, :object_id, :kind, :name, "
               ":success, :message)"_s,
               {{u"import_id"_s, importId},
                {u"object_id"_s, objectId},
                {u"kind"_s, isPackage ? u"P"_s : u"F"_s},
                {u"name"_s, actionName.toUpper().left(12)},
                {u"success"_s, success ? u"Y"_s : u"N"_s},
                {u"message"_s, journalText(errorText, 255)}});
}

qint64 InsertImportPackage(qint64 importId)
{
    return journalInsertReturning(
        u"insert into imp_packages (import_id) values (:import_id) returning package_id"_s,
        {{u"import_id"_s, importId}}, u"package_id"_s);
}

void SetImportPackageFile(qint64 packageId, qint64 fileId)
{
    ExecSQLFmt(u"update imp_packages set file_id = :file_id where package_id = :package_id"_s,
               {{u"file_id"_s, fileId}, {u"package_id"_s, packageId}});
}

qint64 StorePackageFile(const QString &file, const QString &receivedName, const QString &hash)
{
    // The hash is trimmed here but compared as given in the lookups below, so those need an
    // already trimmed one.
    return AddToFiles(file, u"IMP_PKG"_s, false, false, {receivedName, hash.trimmed()});
}

void MarkImportPackageImported(qint64 packageId)
{
    ExecSQLFmt(u"update imp_packages set imported = 'Y' where package_id = :package_id"_s,
               {{u"package_id"_s, packageId}});
}

qint64 InsertImportFile(qint64 packageId, qint64 fileId)
{
    return journalInsertReturning(u"insert into imp_files (package_id, file_id) values "
                                  "(:package_id, :file_id) returning imp_file_id"_s,
                                  {{u"package_id"_s, packageId},
                                   {u"file_id"_s, fileId > 0 ? QVariant(fileId)
                                                             : QVariant(QMetaType(QMetaType::LongLong))}},
                                  u"imp_file_id"_s);
}

void SetImportLogFile(qint64 importId, qint64 fileId)
{
    ExecSQLFmt(u"update imports set log_file_id = :file_id where import_id = :import_id"_s,
               {{u"file_id"_s, fileId}, {u"import_id"_s, importId}});
}

void SetImportMarksFinal(qint64 importId)
{
    // From here on IsPackageProcessed without onlyOnce ignores this run, so setting it before the
    // marks are committed would let a message left at its source be imported again.
    ExecSQLFmt(u"update imports set marks_final = 'Y' where import_id = :import_id"_s,
               {{u"import_id"_s, importId}});
}

bool IsPackageProcessed(const QString &hash, bool onlyOnce, qint64 currentImportId)
{
    // Say run 7 took the package and run 8 asks. Without onlyOnce it is found while run 7's
    // marks_final is null and no longer once that is 'Y'; with onlyOnce it is found either way.
    // The current run is excluded only in the first case.
    const QVariant found = GetSQLValueFmt(
        u"select count(*) as id from files f, imp_packages p, imports i "
        "where f.file_type = 'IMP_PKG' and f.hash = :hash and p.file_id = f.file_id "
        "and p.imported = 'Y' and i.import_id = p.import_id and i.success = 'Y' "
        "and (:once = 'Y' or (i.marks_final is null and i.import_id <> :current))"_s,
        {{u"hash"_s, hash},
         {u"once"_s, onlyOnce ? u"Y"_s : u"N"_s},
         {u"current"_s, currentImportId}});
    return found.toLongLong() > 0;
}

bool IsPackageHashStored(const QString &hash)
{
    const QVariant found = GetSQLValueFmt(
        u"select count(*) as id from files where file_type = 'IMP_PKG' and hash = :hash"_s,
        {{u"hash"_s, hash}});
    return found.toLongLong() > 0;
}

} // namespace tarn
