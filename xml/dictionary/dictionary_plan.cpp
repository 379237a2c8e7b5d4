/*
 * Turns one table element of an update file into a plan: checked names, the column list and the
 * SQL texts, built once and then reused for each record. ReadDictTablePlan fills the table and
 * columns first, since the statements are put together from them. DictRecordBinds later makes the
 * values for one record. The two sides meet only in the placeholder names, which carry the
 * column's index in Columns, so a change to the numbering or the prefixes must be made in both.
 */
#include "dictionary_plan.h"

#include "updater_error.h"

#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Values have no names of their own: the position in this list is what ties a value to its column.
// An element with empty text still adds an entry, so the later values keep their places.
QStringList DictRecordValues(const TXMLDocHelper &doc, const TXMLNode &record)
{
    QStringList values;
    for (const TXMLNode &node : DictElementRun(doc, record, u"field_value"_s))
        values.append(node.Text());
    return values;
}

// Reads the columns in file order, which is also the order of the values in each record. Without
// field_defs the list comes back empty, and ReadDictTablePlan then refuses the table for want of a
// key.
static QList<TDictColumnDef> dictReadColumns(const TXMLDocHelper &doc, const TXMLNode &element,
                                             const TDictionaryTable &table)
{
    QList<TDictColumnDef> columns;
    const TXMLNode defs = DictElement(doc, element, u"field_defs"_s);
    for (const TXMLNode &field : DictElementRun(doc, defs, u"field"_s)) {
        TDictColumnDef column;
        column.Name = field.Text().trimmed();
        // Column throws for a name the table does not have, so text from the file reaches a
        // statement only as the catalog's quoted spelling.
        column.Quoted = table.Column(column.Name);
        // Only a capital "Y" marks a key; a missing attribute or "y" leaves an ordinary value
        // column.
        column.IsKey = TXMLDocHelper::GetAttribute(field, u"iskey"_s) == u"Y"_s;
        column.Type = DictFieldTypeFromText(TXMLDocHelper::GetAttribute(field, u"field_type"_s));
        if (column.IsKey)
            table.SourceColumn(column.Name); // the existence test reads the key from the source
        columns.append(column);
    }
    return columns;
}

// True only when the table itself has dc; the file's spelling of the name may differ in letter
// case.
static bool dictIsOwnerColumn(const TDictTablePlan &plan, const TDictColumnDef &column)
{
    return plan.HasDc && column.Name.compare(u"dc"_s, Qt::CaseInsensitive) == 0;
}

// " k1 = :k0 and k2 = :k3" over the key columns, then the centre's condition. The owner column
// is found by the centre applying the update alone, as it is written: a key value of the file
// that named another centre would never find the row it inserted.
static QString dictKeyCondition(const TDictTablePlan &plan)
{
    QStringList parts;
    for (qsizetype i = 0; i < plan.Columns.size(); ++i)
        if (plan.Columns[i].IsKey && !dictIsOwnerColumn(plan, plan.Columns[i]))
            parts.append(plan.Columns[i].Quoted + u" = :k"_s + QString::number(i));
    if (plan.HasDc)
        parts.append(plan.Table.Column(u"dc"_s) + u" = :dc"_s);
    return parts.join(u" and "_s);
}

// Builds the texts from the finished column list. For code (key), name and a blob, with in_use and
// no dc, the insert lists code, name, in_use with :v0, :v1, 'Y', the update sets name = :v1,
// in_use = 'Y' where code = :k0, and the blob has a statement of its own. Without dc the mark
// statement has no condition and covers the whole table.
static void dictBuildStatements(TDictTablePlan &plan)
{
    const QString where = dictKeyCondition(plan);
    const QString inUse = plan.HasInUse ? plan.Table.Column(u"in_use"_s) : QString();
    const QString dc = plan.HasDc ? plan.Table.Column(u"dc"_s) : QString();
    // Only the presence of a row matters, so one key column is enough to select. The test reads
    // the source, which may be a view, while the other statements write to the table.
    plan.ExistsSql = u"select "_s + plan.Columns[plan.FirstKey].Quoted + u" from "_s +
                     plan.Table.Source() + u" where "_s + where + u" limit 1"_s;
    QStringList insertColumns, insertValues, setList;
    for (qsizetype i = 0; i < plan.Columns.size(); ++i) {
        const TDictColumnDef &column = plan.Columns[i];
        if (column.Type == TDictFieldType::Blob)
            continue;
        // The owner column is written once, with the centre applying the update, whatever the
        // update lists: the key condition finds the centre's rows by it.
        if (dictIsOwnerColumn(plan, column))
            continue;
        // The number is the column's index, not a count of the columns written. With a blob at
        // index 1 the names run :v0, :v2, just as DictRecordBinds numbers them.
        const QString value = u":v"_s + QString::number(i);
        insertColumns.append(column.Quoted);
        insertValues.append(value);
        // Key columns stay out of the set list: the condition has already matched them, so they
        // hold these values.
        if (!column.IsKey)
            setList.append(column.Quoted + u" = "_s + value);
    }
    if (plan.HasInUse) {
        insertColumns.append(inUse);
        insertValues.append(u"'Y'"_s);
    }
    if (plan.HasDc) {
        insertColumns.append(dc);
        insertValues.append(u":dc"_s);
    }
    plan.InsertSql = u"insert into "_s + plan.Table.Table() + u" ("_s +
                     insertColumns.join(u", "_s) + u") values ("_s + insertValues.join(u", "_s) +
                     u')';
    // Stays empty when the file gives nothing but keys and blobs; TDictStatement then has nothing
    // to run.
    if (!setList.isEmpty()) {
        if (plan.HasInUse)
            setList.append(inUse + u" = 'Y'"_s);
        plan.UpdateSql = u"update "_s + plan.Table.Table() + u" set "_s + setList.join(u", "_s) +
                         u" where "_s + where;
    }
    // Only the centre's own rows leave the dictionary: the rows of other centres are not part
    // of this update.
    if (plan.HasInUse)
        plan.MarkSql = u"update "_s + plan.Table.Table() + u" set "_s + inUse + u" = 'N'"_s +
                       (plan.HasDc ? u" where "_s + dc + u" = :dc"_s : QString());
    if (plan.Blob >= 0)
        plan.BlobSql = u"update "_s + plan.Table.Table() + u" set "_s +
                       plan.Columns[plan.Blob].Quoted + u" = :blob where "_s + where;
}

// The table comes first because the in_use and dc flags and each column name are checked against
// its catalog columns. Any refusal is thrown here, before a statement exists.
TDictTablePlan ReadDictTablePlan(const TXMLDocHelper &doc, const TXMLNode &element)
{
    TDictTablePlan plan;
    plan.Element = element;
    const TXMLNode nameNode = DictElement(doc, element, u"table_name"_s);
    plan.TableName = nameNode.Text().trimmed();
    plan.Comments = TXMLDocHelper::GetAttribute(nameNode, u"comments"_s);
    plan.Display = plan.Comments.isEmpty() ? plan.TableName : plan.Comments;
    plan.Table = TDictionaryTable(plan.TableName,
                                  TXMLDocHelper::GetAttribute(nameNode, u"alternative_name"_s));
    plan.HasInUse = plan.Table.HasColumn(u"in_use"_s);
    plan.HasDc = plan.Table.HasColumn(u"dc"_s);
    plan.Columns = dictReadColumns(doc, element, plan.Table);
    // FirstKey keeps the first key and Blob the last blob. Both are indexes into Columns, with -1
    // for none.
    for (qsizetype i = 0; i < plan.Columns.size(); ++i) {
        if (plan.Columns[i].IsKey && plan.FirstKey < 0)
            plan.FirstKey = int(i);
        if (plan.Columns[i].Type != TDictFieldType::Blob)
            continue;
        if (plan.Columns[i].IsKey)
            RaiseUpdaterError(u"Ключевое поле справочника «%1» не может быть двоичным"_s,
                              u"TUpdater"_s, plan.Display);
        plan.Blob = int(i);
    }
    if (plan.FirstKey < 0)
        RaiseUpdaterError(u"В обновлении справочника «%1» не указано ключевое поле"_s,
                          u"TUpdater"_s, plan.Display);
    dictBuildStatements(plan);
    return plan;
}

// One map serves all the record statements, so each text uses only some of its names. For a key at
// 0 and a text at 1 it holds k0, v0 and v1, plus dc when the table has that column.
QVariantMap DictRecordBinds(const TDictTablePlan &plan, const QStringList &values,
                            const QString &distrCenter)
{
    // Too few values would leave columns without data, so the record is refused; values beyond the
    // last column are ignored.
    if (values.size() < plan.Columns.size())
        RaiseUpdaterError(u"В записи справочника «%1» %2 значений вместо %3"_s, u"TUpdater"_s,
                          plan.Display, values.size(), plan.Columns.size());
    QVariantMap binds;
    for (qsizetype i = 0; i < plan.Columns.size(); ++i) {
        const TDictColumnDef &column = plan.Columns[i];
        const QVariant value = DecodeDictValue(column.Type, values[i]);
        const QString n = QString::number(i);
        // With several blob columns each insert replaces the one before, so the last one remains,
        // the same column that plan.Blob names. A null value is given the byte array type so that
        // it is still bound as binary.
        if (column.Type == TDictFieldType::Blob)
            binds.insert(u"blob"_s,
                         value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : value);
        else
            binds.insert((column.IsKey ? u"k"_s : u"v"_s) + n, value);
        // A key is needed under both names: k in the conditions and v in the insert.
        if (column.IsKey && column.Type != TDictFieldType::Blob)
            binds.insert(u"v"_s + n, value);
    }
    if (plan.HasDc)
        binds.insert(u"dc"_s, distrCenter);
    return binds;
}

} // namespace tarn
