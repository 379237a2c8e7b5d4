// A stand-in for the outside schema-update library: it changes the schema through the
// connection the program hands it and records the new version, as a real one would.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#ifdef TARN_UPDATE_LIB_NO_ENTRY
extern "C" Q_DECL_EXPORT bool UpdateVersionMissing()
{
    return true;
}
#else
extern "C" Q_DECL_EXPORT bool UpdateVersion(int newVersion, int currentVersion,
                                            const char *connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(QString::fromUtf8(connectionName), false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("create table test_update_mark (from_version integer)")))
        return false;
    query.prepare(QStringLiteral("insert into test_update_mark (from_version) values (?)"));
    query.addBindValue(currentVersion);
    if (!query.exec())
        return false;
    query.prepare(QStringLiteral("update control set varvalue = ? where systemid = 'SYS' and "
                                 "varname = 'SCHEMA_VERSION'"));
    query.addBindValue(QString::number(newVersion));
    return query.exec() && query.numRowsAffected() == 1;
}
#endif
