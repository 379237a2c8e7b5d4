#pragma once

#include <foundation/settings/param_store.h>

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace tarn {

// Adds the parts of text between separators to list; runs of separators count as one and empty
// parts are not added.
void SplitDelimited(const QString &text, QChar separator, QStringList &list);

// The value of the item name (compared without regard to case) of a ";"-separated connection
// string of name=value items; '' when absent.
QString GetConnectionValue(const QString &connectionString, const QString &name);

// The same items with "Initial Catalog" set to the server's maintenance database "postgres"
// (appended when missing), joined by ";" without a trailing one.
QString MakeMasterConnectionString(const QString &connectionString);

// The names of the file database's own tables (SQLite's internal "sqlite_" tables and views
// left out), in name order.
void GetUserTableNames(const QSqlDatabase &db, QStringList &list);

// The file database the workstation in folder uses: the first line "DatabaseFile=..." of
// folder's tarn.ini in any section (key matched without regard to case), the file read in the
// code page tarn wrote it in (DecodeIniText); '' when the file or the line is missing.
QString ReadTarnDatabaseFile(const QString &folder);

// The wizard's own settings, section "Params" of sorvel.ini beside the program: DatabaseFile
// (defaults to the workstation's), ReturnFiles, ChangeDefaultPassword and UserName (the server
// login's name, when the login dialog was told to keep it). No password is ever kept here: a
// DefaultPassword left by an older wizard is erased when the section is written.
class TSorvelParamStore final : public TINIParamStore
{
public:
    TSorvelParamStore(TCreateKey key, QString section);

    static std::unique_ptr<TSorvelParamStore> Open();

protected:
    void SetDefaults() override;
    QString GetIniFileName() const override;
};

} // namespace tarn
