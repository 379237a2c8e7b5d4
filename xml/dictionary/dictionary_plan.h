#pragma once

#include "dictionary_layout.h"
#include "dictionary_tables.h"
#include "dictionary_values.h"

#include <xml/xml_node.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tarn {

class TXMLDocHelper;

// One column of a table in an update file.
struct TDictColumnDef
{
    QString Name;   // as the file writes it
    QString Quoted; // the catalog's name, quoted
    bool IsKey = false;
    TDictFieldType Type = TDictFieldType::Text;
};

// What the update file says of one table, checked against the allow-list and the catalog, with
// the statements built once for all its records. Values are bound: :k<i> for the i-th column as
// a key, :v<i> as a value, :dc for the distribution centre, :blob for the blob column.
struct TDictTablePlan
{
    TXMLNode Element;
    QString TableName; // as the file writes it
    QString Comments;
    QString Display; // comments, else the table name
    TDictionaryTable Table;
    QList<TDictColumnDef> Columns;
    int FirstKey = -1;
    int Blob = -1; // the last blob column, -1 when none
    bool HasInUse = false;
    bool HasDc = false;
    QString ExistsSql;
    QString InsertSql;
    QString UpdateSql; // empty when every non-blob column is a key
    QString MarkSql;   // empty without in_use
    QString BlobSql;   // empty without a blob column
};

// Reads and checks one child of data_update, in either layout (dictionary_layout.h). Throws
// EUpdaterError for a table outside the allow-list, a column the table does not have, a table
// without a key column.
TDictTablePlan ReadDictTablePlan(const TXMLDocHelper &doc, const TXMLNode &element);

// The field_value texts of a record, in order.
QStringList DictRecordValues(const TXMLDocHelper &doc, const TXMLNode &record);

// The bound values of one record for every statement of the plan. Throws EUpdaterError when the
// record has fewer values than columns, EConvertError for a malformed value.
QVariantMap DictRecordBinds(const TDictTablePlan &plan, const QStringList &values,
                            const QString &distrCenter);

} // namespace tarn
