/*
 * Has a Python script write a DBF file in a separate process and reads the result back: the path,
 * the layout and the rows as JSON travel as command-line arguments, so the call passes no data
 * through other files.
 */
#include "dbf_test_files.h"

#include <tests/support/peer_tools.h>

#include <QFile>
#include <QJsonDocument>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A field's kind is the first letter after its name: "DAY D" gives D, whose texts become dates,
// while a null passes through unchanged.
static const char kWriteDbf[] = R"(
import sys, json, datetime, dbf
path, layout, rows = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
table = dbf.Table(path, layout, codepage='cp1251', dbf_type='db3')
table.open(dbf.READ_WRITE)
kinds = [part.strip().split()[1][0] for part in layout.split(';')]
for row in rows:
    values = []
    for kind, value in zip(kinds, row):
        if kind == 'D' and value is not None:
            value = datetime.date.fromisoformat(value)
        values.append(value)
    table.append(tuple(values))
table.close()
)";

QByteArray WriteDbfWithPython(const QString &path, const QString &layout, const QJsonArray &rows)
{
    RunPeer(u"/usr/bin/python3"_s,
            {u"-c"_s, QString::fromUtf8(kWriteDbf), path, layout,
             QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
    // A file that cannot be opened gives an empty array.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tarn::test
