// The body of an incoming document mapped block by block onto rows (TOrderLoader::LoadBlock).
// Table and column names come from the stored templates and descriptors; each is found in the
// catalog and quoted before it enters a statement, and every value is bound.

#include "order_loader.h"

#include "template_store.h"

#include <xml/templates/templater.h>
#include <xml/xml_doc_helper.h>

#include <foundation/data/column_info.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>

#include <QRegularExpression>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {} // namespace

QString TOrderLoader::FirstTagName(const QString &templ)
{
    const QString text = templ.trimmed();
    if (!text.startsWith(u'<'))
        return {};
    const qsizetype close = text.indexOf(u'>');
    if (close < 0)
        return {};
    const QString name = text.mid(1, close - 1);
    if (name.contains(u'#') || name.contains(u'?'))
        return {};
    return name;
}

QList<TOrderLoader::TLoaderTag> TOrderLoader::Tags(const QString &templ)
{
    auto it = m_tags.find(templ);
    if (it != m_tags.end())
        return *it;
    QList<TLoaderTag> tags;
    qsizetype at = 1;
    for (;;) {
        TLoaderTag tag;
        at = NextTag(at, templ, tag.Name, tag.Attrs);
        if (at == 0)
            break;
        tag.IsTemplate = tag.Name == u"TEMPLATE"_s;
        tag.Skip = tag.Attrs.Value(u"skip"_s) == u"TRUE"_s;
        tag.Joker = tag.Attrs.Value(u"joker"_s) == u"TRUE"_s;
        const QString element = tag.Attrs.Value(u"tag"_s);
        tag.Element = element.isEmpty() ? tag.Name : element;
        tag.Type = tag.Attrs.Value(u"type"_s);
        tag.ReplaceVal = tag.Attrs.Value(u"replaceval"_s);
        tag.Default = tag.Attrs.Value(u"default"_s);
        tag.Attribute = tag.Attrs.Value(u"attribute"_s);
        tag.FieldName = tag.Attrs.Value(u"fieldname"_s);
        tags.append(std::move(tag));
    }
    return *m_tags.insert(templ, std::move(tags));
}

QString TOrderLoader::Table(const QString &name)
{
    if (const auto known = m_tables.constFind(name); known != m_tables.cend())
        return *known;
    // Only plain names: a quoted one could reach the catalog as the name it quotes.
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    if (!plain.match(name).hasMatch() || TableColumns(db, name).isEmpty())
        throw ELoadOrder(u"В базе данных нет таблицы [%1], указанной в шаблоне"_s.arg(name));
    return *m_tables.insert(name, QuoteDictIdentifier(name.toLower()));
}

QString TOrderLoader::Column(const QString &table, const QString &name)
{
    QHash<QString, QString> &known = m_columns[table];
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    for (const TColumnInfo &column : TableColumns(db, table)) {
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
            return *known.insert(name, QuoteDictIdentifier(column.Name));
    }
    throw ELoadOrder(u"В таблице [%1] нет поля [%2], указанного в шаблоне"_s.arg(table, name));
}

qint64 &TOrderLoader::KeyValue(const QString &name)
{
    for (auto &entry : m_keyValues) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    m_keyValues.append({name, 0});
    return m_keyValues.last().second;
}

void TOrderLoader::NextKeyValue(const QString &key, const QString &counterName)
{
    if (!counterName.isEmpty())
        KeyValue(key) = GetCounterList(DU()->Connection()).NextId(counterName);
    else
        KeyValue(key) += 1;
}

int TOrderLoader::GetID() const
{
    if (m_loadKind == 0)
        return m_docId;
    if (m_loadKind == 1)
        return m_tranzitDocId;
    throw Exception(u"GetID"_s);
}

QString TOrderLoader::DocIdColumn(const QString &docIdName) const
{
    if (!docIdName.isEmpty())
        return docIdName;
    return m_loadKind == 0 ? u"doc_id"_s : u"tranzit_doc_id"_s;
}

QList<TOrderLoader::TFieldValue> TOrderLoader::ReadFields(TXMLNode node,
                                                          const QList<TLoaderTag> &tags,
                                                          const QString &table, QByteArray &shape)
{
    // The block's own name and its children's, read once: every field looks among them.
    QList<std::pair<QString, TXMLNode>> elements{{node.NodeName(), node}};
    for (TXMLNode child = node.FirstChildElement(); child; child = child.NextSiblingElement())
        elements.append({child.NodeName(), child});
    const auto find = [&elements](const QString &name) {
        for (const auto &[elementName, element] : elements) {
            if (elementName == name)
                return element;
        }
        return TXMLNode();
    };

    QList<TFieldValue> fields;
    shape.fill('0', tags.size());
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const TLoaderTag &tag = tags.at(i);
        if (tag.IsTemplate || tag.Skip)
            continue;
        const TXMLNode element = find(tag.Element);
        if (!element)
            continue;
        if (tag.ColumnsTable != table) {
            tag.QuotedColumn = Column(table, tag.Name);
            tag.QuotedAttributeColumn =
                tag.Attribute.isEmpty() ? QString() : Column(table, tag.FieldName);
            tag.ColumnsTable = table;
        }
        shape[i] = '1';
        QString value = element.Text();
        if (tag.Joker)
            ApplyJoker(element);
        if (!tag.ReplaceVal.isEmpty())
            value = GetReplaceVal(tag.ReplaceVal, value, true);
        if (value.isEmpty())
            value = tag.Default;
        fields.append({tag.QuotedColumn, ValueToSQL(value, tag.Type)});
        if (!tag.Attribute.isEmpty())
            fields.append(
                {tag.QuotedAttributeColumn, TXMLDocHelper::GetAttribute(element, tag.Attribute)});
    }
    return fields;
}

QList<std::pair<QString, QVariant>>
TOrderLoader::ParentKeyValues(TXMLNode node, const QList<TLoaderTag> &tags, const QString &names)
{
    QList<std::pair<QString, QVariant>> values;
    for (const QString &part : names.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        QVariant value;
        for (const TLoaderTag &tag : tags) {
            if (tag.IsTemplate || tag.Name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const TXMLNode element = m_doc->SelectNode(node, tag.Element, false, 1);
            if (element)
                value = ValueToSQL(element.Text(), tag.Type);
            break;
        }
        values.append({name, value});
    }
    return values;
}

void TOrderLoader::AddFixed(const QString &sql)
{
    m_statements.append({sql, {QVariant()}, 0, true});
}

void TOrderLoader::ApplyJoker(TXMLNode node)
{
    const QString name = node.NodeName();
    if (name.compare(u"change"_s, Qt::CaseInsensitive) == 0 && node.Text() == u"2"_s) {
        AddFixed(
            u"insert into o07_payment_req (pay_req_id, doc_id, prop_curr) values (1, ?, 'D')"_s);
    } else if (name == u"ankets"_s) {
        AddFixed(u"update o90_sections set anket_id=1 where doc_id=? and change='1'"_s);
    } else if (name == u"section"_s) {
        const TXMLNode change = m_doc->SelectNode(node, u"change"_s);
        if (change && change.Text() == u"0"_s) {
            const TXMLNode person = m_doc->SelectNode(node, u"person_c"_s);
            m_statements.append(
                {u"insert into ankets (doc_id, anket_id, person_c) values (?, 99, ?)"_s,
                 {QVariant(), person ? person.Text() : QString()},
                 0,
                 true});
            AddFixed(u"update o90_sections set anket_id=99 where doc_id=? and change='2'"_s);
        }
    }
}

void TOrderLoader::LoadBlock(TXMLNode node, const QString &templ, const QString &table, bool insert,
                             const QString &filterKeys, const QString &key,
                             const QString &counterName, bool allKeys, const QString &whereKeys,
                             const QString &docIdName)
{
    TBlockSite site;
    LoadBlock(node, templ, table, insert, filterKeys, key, counterName, allKeys, whereKeys,
              docIdName, site);
}

void TOrderLoader::LoadBlock(TXMLNode node, const QString &templ, const QString &table, bool insert,
                             const QString &filterKeys, const QString &key,
                             const QString &counterName, bool allKeys, const QString &whereKeys,
                             const QString &docIdName, TBlockSite &site)
{
    if (!site.TagsReady) {
        site.Tags = Tags(templ);
        site.FirstTag = FirstTagName(templ);
        site.TagsReady = true;
    }
    if (m_loadKind == 0) {
        const QString &expected = site.FirstTag;
        if (!expected.isEmpty() && expected.compare(node.NodeName(), Qt::CaseInsensitive) != 0)
            throw ELoadOrder(
                u"В загружаемом документе ожидался блок [%1], а получен [%2].\rВозможно "
                "следует изменить порядок блоков в xml файле, чтобы он "
                "соответствовал формату."_s.arg(expected, node.NodeName()));
    }
    QByteArray shape;
    const QList<TFieldValue> fields = ReadFields(node, site.Tags, table, shape);
    if (!fields.isEmpty()) {
        QVariantList values{QVariant()}; // the id first
        for (const TFieldValue &field : fields)
            values << field.Value;
        if (insert) {
            if (!site.FilterReady) {
                for (const auto &[name, value] : FilterPairs(filterKeys)) {
                    site.FilterColumns << Column(table, name);
                    site.FilterValues << value;
                }
                site.FilterReady = true;
            }
            values << site.FilterValues << site.ParentValues;
        }
        QList<std::pair<QString, qint64>> keys;
        if (!key.isEmpty()) {
            NextKeyValue(key, counterName);
            if (allKeys)
                keys = m_keyValues;
            else
                keys.append({key, KeyValue(key)});
        }
        for (const auto &[name, value] : keys) {
            if (allKeys)
                shape += name.toUtf8() + '|';
            values << value;
        }
        // The names, checked against the catalog, for a statement not built before.
        const auto columnsOf = [&](bool withFilter) {
            QStringList columns;
            for (const TFieldValue &field : fields)
                columns << field.Column;
            if (withFilter)
                columns << site.FilterColumns << site.ParentColumns;
            for (const auto &entry : keys)
                columns << Column(table, entry.first);
            return columns;
        };
        TLoaderStatement statement;
        if (insert) {
            // Blocks of one template tag with the same fields share their statement.
            auto sql = site.InsertSql.constFind(shape);
            if (sql == site.InsertSql.cend()) {
                const QStringList columns = columnsOf(true);
                sql = site.InsertSql.insert(
                    shape, u"insert into %1 (%2, %3) values (?%4)"_s.arg(
                               Table(table), Column(table, DocIdColumn(docIdName)),
                               columns.join(u", "_s), QString(u", ?"_s).repeated(columns.size())));
            }
            statement.Sql = *sql;
            statement.Values = std::move(values);
            statement.IdAt = 0;
        } else {
            values.removeFirst();
            const QStringList columns = columnsOf(false);
            QStringList sets;
            for (const QString &column : columns)
                sets << column + u" = ?"_s;
            QString where = Column(table, DocIdColumn(docIdName)) + u" = ?"_s;
            QVariantList whereValues{QVariant()};
            for (const auto &[name, value] : FilterPairs(filterKeys)) {
                where += u" and "_s + Column(table, name) + u" = ?"_s;
                whereValues << value;
            }
            for (const auto &[name, value] : m_keyValues) {
                if (whereKeys == u"TRUE"_s ||
                    (!whereKeys.isEmpty() && name.compare(whereKeys, Qt::CaseInsensitive) == 0)) {
                    where += u" and "_s + Column(table, name) + u" = ?"_s;
                    whereValues << value;
                }
            }
            statement.Sql =
                u"update %1 set %2 where %3"_s.arg(Table(table), sets.join(u", "_s), where);
            statement.IdAt = values.size();
            statement.Values = values + whereValues;
        }
        m_statements.append(std::move(statement));
    }

    for (const TLoaderTag &tag : site.Tags) {
        if (!tag.IsTemplate)
            continue;
        const QString subKey = tag.Attrs.Value(u"key"_s);
        if (!subKey.isEmpty())
            KeyValue(subKey); // a new key starts at 0
        const QString name = tag.Attrs.Value(u"name"_s);
        const QString subTemplate = GetTemplateText(name, m_version);
        const QString tableAttr = tag.Attrs.Value(u"table"_s);
        const QString subTable = tableAttr.isEmpty() ? table : tableAttr;
        const bool subInsert = !tableAttr.isEmpty();
        const QString subFilter = AppendFilter(filterKeys, tag.Attrs.Value(u"filter"_s),
                                               tag.Attrs.Value(u"prevfilter"_s) == u"TRUE"_s);
        const bool joker = tag.Attrs.Value(u"joker"_s) == u"TRUE"_s;
        const QString subCounter = tag.Attrs.Value(u"countername"_s);
        const bool subAllKeys = tag.Attrs.Value(u"allkeys"_s) == u"TRUE"_s;
        const QString subWhereKeys = tag.Attrs.Value(u"wherekeys"_s);
        const QString subDocIdName = tag.Attrs.Value(u"docidname"_s);
        TBlockSite subSite;
        // The rows of the sub-blocks repeat these fields of this block: a requisite's lines
        // carry its number, which their own elements do not hold.
        const QString parentKeys = tag.Attrs.Value(u"parentkeys"_s);
        if (subInsert && !parentKeys.isEmpty()) {
            for (auto &[name, value] : ParentKeyValues(node, site.Tags, parentKeys)) {
                subSite.ParentColumns << Column(subTable, name);
                subSite.ParentValues << std::move(value);
            }
        }
        const auto loadSub = [&](TXMLNode sub) {
            LoadBlock(sub, subTemplate, subTable, subInsert, subFilter, subKey, subCounter,
                      subAllKeys, subWhereKeys, subDocIdName, subSite);
        };
        const QString nodeName = tag.Attrs.Value(u"node"_s);
        if (nodeName.isEmpty()) {
            loadSub(node);
            if (joker)
                ApplyJoker(node);
            continue;
        }
        const bool order170 = table.compare(u"order170"_s, Qt::CaseInsensitive) == 0;
        const bool order0103 = table.compare(u"order01"_s, Qt::CaseInsensitive) == 0 ||
                               table.compare(u"order03"_s, Qt::CaseInsensitive) == 0;
        const QString fixedTable = table.toLower();
        if (order170 && name == u"AA017"_s)
            AddFixed(u"update order170 set rep_form=1 where doc_id=?"_s);
        if (order0103 && name == u"AA001"_s)
            AddFixed(u"update %1 set change='0' where doc_id=?"_s.arg(fixedTable));
        TXMLNode sub = tag.Attrs.Value(u"relationship"_s) == u"SIBLING"_s
                           ? node.NextSiblingElement()
                           : node.FirstChildElement();
        for (; sub; sub = sub.NextSiblingElement()) {
            if (sub.NodeName() == nodeName) {
                loadSub(sub);
                if (order170 && name == u"AA017"_s)
                    AddFixed(u"update order170 set rep_form=2 where doc_id=?"_s);
                if (order0103 && (name == u"AA001"_s || name == u"AA006"_s))
                    AddFixed(u"update %1 set change='1' where doc_id=?"_s.arg(fixedTable));
            }
            if (joker)
                ApplyJoker(sub);
        }
    }
}

} // namespace tarn
