/*
 * Reads settings out of text: values of a ";"-separated connection string, the database path in
 * tarn.ini, and the wizard's own section of sorvel.ini. SplitDelimited and itemName serve both
 * connection string functions, which match item names without regard to case or outer spaces.
 * TSorvelParamStore joins the parts: its SetDefaults fills an empty DatabaseFile through
 * ReadTarnDatabaseFile.
 */
#include "sorvel_settings.h"

#include <foundation/core/program_dir.h>
#include <foundation/settings/ini_file.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void SplitDelimited(const QString &text, QChar separator, QStringList &list)
{
    for (const QString &part : text.split(separator, Qt::SkipEmptyParts))
        list.append(part);
}

static QString itemName(const QString &item)
{
    return item.section(u'=', 0, 0).trimmed();
}

QString GetConnectionValue(const QString &connectionString, const QString &name)
{
    QStringList items;
    SplitDelimited(connectionString, u';', items);
    for (const QString &item : items) {
        // The value is what follows the first "=", untrimmed, so "Options=a=b" gives "a=b". Of two
        // items with the same name the first wins.
        if (itemName(item).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return item.section(u'=', 1);
    }
    return {};
}

QString MakeMasterConnectionString(const QString &connectionString)
{
    QStringList items;
    SplitDelimited(connectionString, u';', items);
    const QString catalog = u"Initial Catalog"_s;
    bool found = false;
    for (QString &item : items) {
        if (itemName(item).compare(catalog, Qt::CaseInsensitive) == 0) {
            // Keeps the item's own spelling of the name: "initial catalog=shop" becomes "initial
            // catalog=postgres".
            item = itemName(item) + u"=postgres"_s;
            found = true;
        }
    }
    if (!found)
        items.append(catalog + u"=postgres"_s);
    return items.join(u';');
}

void GetUserTableNames(const QSqlDatabase &db, QStringList &list)
{
    list.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The underscore is escaped because LIKE takes a bare one as any character, which would leave
    // out a table named "sqliteX" too. A failed query leaves the list empty, as cleared above.
    if (!query.exec(u"select name from sqlite_master where type = 'table' "
                    "and name not like 'sqlite\\_%' escape '\\' order by name"_s))
        return;
    while (query.next())
        list.append(query.value(0).toString());
}

QString ReadTarnDatabaseFile(const QString &folder)
{
    QFile file(QDir(folder).filePath(u"tarn.ini"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // CRLF stands first in the pattern so that it counts as one break, not two.
    static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
    // Read as tarn writes it: a path that does not fit Windows-1251 (a folder named "café")
    // makes the whole file UTF-8 with a byte-order mark.
    for (const QString &line : DecodeIniText(file.readAll()).split(lineEnd)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (line.left(equals).trimmed().compare(u"DatabaseFile"_s, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

TSorvelParamStore::TSorvelParamStore(TCreateKey key, QString section)
    : TINIParamStore(key, std::move(section))
{}

std::unique_ptr<TSorvelParamStore> TSorvelParamStore::Open()
{
    return TINIParamStore::Create<TSorvelParamStore>(u"Params"_s);
}

void TSorvelParamStore::SetDefaults()
{
    // A password typed for new roles is never kept: an older wizard's clear-text one goes.
    SetStr(u"DefaultPassword"_s, QString());
    // A path already stored stays; an empty one is looked up again at each call.
    if (GetStr(u"DatabaseFile"_s).isEmpty())
        SetStr(u"DatabaseFile"_s, ReadTarnDatabaseFile(ProgramDir()));
}

QString TSorvelParamStore::GetIniFileName() const
{
    return QDir(ProgramDir()).filePath(u"sorvel.ini"_s);
}

} // namespace tarn
