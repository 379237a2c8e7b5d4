#include "dbf_fixture.h"
#include "peer_tools.h"

#include <QJsonDocument>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Arguments: path, field list, code page, rows as JSON. Dates come as ISO texts and go into
// the D columns as dates.
static constexpr char kTestDbfWriter[] = R"(
import dbf, sys, json, datetime
path, spec, codepage, rows = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
dates = {part.split()[0].lower() for part in spec.split(';')
         if len(part.split()) > 1 and part.split()[1].upper().startswith('D')}
table = dbf.Table(path, spec, codepage=codepage, dbf_type='db3')
table.open(mode=dbf.READ_WRITE)
for row in rows:
    values = {}
    for name, value in row.items():
        if name.lower() in dates and value:
            value = datetime.date.fromisoformat(value)
        values[name.lower()] = value
    table.append(values)
table.close()
)";

void WriteTestDbf(const QString &path, const QString &fieldSpec, const QJsonArray &rows,
                  const QString &codePage)
{
    // Debian's own interpreter: the first python3 on PATH may be a shim without its modules.
    RunPeer(u"/usr/bin/python3"_s,
            {u"-c"_s, QString::fromUtf8(kTestDbfWriter), path, fieldSpec, codePage,
             QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
}

} // namespace tarn::test
