// The body of an incoming document mapped block by block onto statements
// (TOrderLoader::LoadBlock): a block's own fields become a row of its table, each TEMPLATE tag of
// its template maps a sub-block the same way.

#include "order_loader.h"

#include "order_block_statements.h"
#include "order_sub_blocks.h"

#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A batch document's blocks come in the order of its format.
static void blkCheckBlockName(const QString &expected, TXMLNode node)
{
    // An empty expected name passes, so a template without a first tag accepts whatever block
    // comes; the comparison ignores case.
    if (!expected.isEmpty() && expected.compare(node.NodeName(), Qt::CaseInsensitive) != 0)
        throw ELoadOrder(u"В загружаемом документе ожидался блок [%1], а получен [%2].\rВозможно "
                         "следует изменить порядок блоков в xml файле, чтобы он "
                         "соответствовал формату."_s.arg(expected, node.NodeName()));
}

// The filter pairs a sub-table's rows carry, quoted once per template tag.
static void blkResolveFilter(const QString &filterKeys, const TBlockNames &names,
                             QStringList &columns, QVariantList &values)
{
    // Columns and values grow in step, so equal indexes belong together: "A==1;B==2" appends the
    // columns of A and B and the texts "1" and "2".
    for (const auto &[name, value] : FilterPairs(filterKeys)) {
        columns << names.Column(name);
        values << value;
    }
}

// Queues a statement whose single placeholder is the document id: the null value at index 0 only
// holds the place until the id is put there. The sql must therefore contain exactly one "?".
void TOrderLoader::AddFixed(const QString &sql)
{
    m_statements.append({sql, {QVariant()}, 0, true});
}

// Queues extra statements for particular elements under a joker tag. They go to the end of the
// list, after the rows already mapped from the same element.
void TOrderLoader::ApplyJoker(TXMLNode node)
{
    const QString name = node.NodeName();
    // Only this element name is matched ignoring case; "ankets" and "section" must be written
    // exactly so.
    if (name.compare(u"change"_s, Qt::CaseInsensitive) == 0 && node.Text() == u"2"_s) {
        AddFixed(
            u"insert into o07_payment_req (pay_req_id, doc_id, prop_curr) values (1, ?, 'D')"_s);
    } else if (name == u"ankets"_s) {
        AddFixed(u"update o90_sections set anket_id=1 where doc_id=? and change='1'"_s);
    } else if (name == u"section"_s) {
        const TXMLNode change = m_doc->SelectNode(node, u"change"_s);
        if (change && change.Text() == u"0"_s) {
            const TXMLNode person = m_doc->SelectNode(node, u"person_c"_s);
            // Only the first value is the document id. A section without person_c still gets its
            // row, with a null text bound.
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
    // A site of its own for each call, so a top-level block reuses no columns or SQL from an
    // earlier one.
    TBlockSite site;
    LoadBlock(node, templ, table, insert, filterKeys, key, counterName, allKeys, whereKeys,
              docIdName, site);
}

// Queues the block's own row first, then recurses into the template tags. The order matters: the
// row advances m_keyValues, which rows of sub-blocks may repeat. A block without fields queues no
// row and draws no key, yet its sub-blocks are still mapped.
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
    if (m_loadKind == 0)
        blkCheckBlockName(site.FirstTag, node);
    QByteArray shape;
    const QList<TFieldValue> fields = ReadFields(node, site.Tags, table, shape);
    if (!fields.isEmpty()) {
        const TBlockNames names{
            [this, &table] { return Table(table); },
            [this, &table](const QString &name) { return Column(table, name); }};
        TBlockRow row;
        for (const TFieldValue &field : fields) {
            row.Columns << field.Column;
            row.Values << field.Value;
        }
        if (insert) {
            // The filter is the same for all blocks of a site, so its columns are resolved once,
            // and only when a first row needs them.
            if (!site.FilterReady) {
                blkResolveFilter(filterKeys, names, site.FilterColumns, site.FilterValues);
                site.FilterReady = true;
            }
            row.Columns << site.FilterColumns << site.ParentColumns;
            row.Values << site.FilterValues << site.ParentValues;
        }
        // The key advances before it is read, so the row carries its new number; with allKeys it
        // also repeats the current keys of the other blocks.
        if (!key.isEmpty()) {
            NextKeyValue(key, counterName);
            row.Keys =
                allKeys ? m_keyValues : QList<std::pair<QString, qint64>>{{key, KeyValue(key)}};
        }
        // m_keyValues can gain names between two blocks of the same site. Adding the key names to
        // the shape keeps rows with equal fields but different key columns from sharing one cached
        // insert.
        for (const auto &entry : row.Keys) {
            if (allKeys)
                shape += entry.first.toUtf8() + '|';
        }
        const QString idColumn = DocIdColumn(docIdName);
        m_statements.append(
            insert
                ? BlockInsertStatement(row, idColumn, shape, site.InsertSql, names)
                : BlockUpdateStatement(row, idColumn, filterKeys, m_keyValues, whereKeys, names));
    }

    for (const TLoaderTag &tag : site.Tags) {
        if (!tag.IsTemplate)
            continue;
        const TSubBlockTag sub = ReadSubBlockTag(tag.Attrs, table, filterKeys, m_version);
        if (!sub.Key.isEmpty())
            KeyValue(sub.Key); // a new key starts at 0
        // Shared by the elements of this tag within this one block, but made anew for the next
        // block, because the parent values it holds belong to the current one.
        TBlockSite subSite;
        // The rows of the sub-blocks repeat these fields of this block: a requisite's lines
        // carry its number, which their own elements do not hold.
        if (sub.Insert && !sub.ParentKeys.isEmpty()) {
            for (auto &[column, value] :
                 ParentKeyValues(node, site.Tags, sub.ParentKeys, sub.Table)) {
                subSite.ParentColumns << column;
                subSite.ParentValues << std::move(value);
            }
        }
        const TSubBlockFixes fixes =
            sub.Node.isEmpty() ? TSubBlockFixes{} : SubBlockFixes(table, sub.Name);
        // Queued ahead of the sub-block rows, and even when no element matches.
        if (!fixes.Before.isEmpty())
            AddFixed(fixes.Before);
        for (const TXMLNode &element : SubBlockCandidates(node, sub)) {
            // A tag without a node name takes every candidate; otherwise the name must match
            // exactly, including case.
            if (sub.Node.isEmpty() || element.NodeName() == sub.Node) {
                LoadBlock(element, sub.Template, sub.Table, sub.Insert, sub.Filter, sub.Key,
                          sub.Counter, sub.AllKeys, sub.WhereKeys, sub.DocIdName, subSite);
                if (!fixes.EachBlock.isEmpty())
                    AddFixed(fixes.EachBlock);
            }
            // Outside the name check, so a joker also sees candidates that were not loaded as
            // blocks.
            if (sub.Joker)
                ApplyJoker(element);
        }
    }
}

} // namespace tarn
