/*
 * Prepares the handling of a TEMPLATE tag: its attributes become a TSubBlockTag, which then tells
 * which elements to walk. ReadSubBlockTag also fetches the sub-template's text, so it reads the
 * database and throws ELoadOrder when no version fits. SubBlockCandidates uses only the tag's Node
 * and Sibling. SubBlockFixes returns statements without running them, each with one "?" for the
 * document id. No state is kept between calls.
 */
#include "order_sub_blocks.h"

#include "order_loader.h"
#include "template_store.h"
#include "template_tags.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TSubBlockTag ReadSubBlockTag(const TTagAttributes &attrs, const QString &table,
                             const QString &filterKeys, const QString &version)
{
    TSubBlockTag tag;
    tag.Name = attrs.Value(u"name"_s);
    tag.Template = GetTemplateText(tag.Name, version);
    const QString tableAttr = attrs.Value(u"table"_s);
    tag.Table = tableAttr.isEmpty() ? table : tableAttr;
    // Naming a table is what makes new rows, even when it is the enclosing block's own table.
    tag.Insert = !tableAttr.isEmpty();
    // The enclosing pairs are inherited only on request: "A==1" outside and "B==2" here give
    // "B==2", or "A==1;B==2" with prevfilter=TRUE.
    tag.Filter = AppendFilter(filterKeys, attrs.Value(u"filter"_s),
                              attrs.Value(u"prevfilter"_s) == u"TRUE"_s);
    tag.Key = attrs.Value(u"key"_s);
    tag.Counter = attrs.Value(u"countername"_s);
    tag.AllKeys = attrs.Value(u"allkeys"_s) == u"TRUE"_s;
    tag.WhereKeys = attrs.Value(u"wherekeys"_s);
    tag.DocIdName = attrs.Value(u"docidname"_s);
    tag.ParentKeys = attrs.Value(u"parentkeys"_s);
    tag.Joker = attrs.Value(u"joker"_s) == u"TRUE"_s;
    tag.Node = attrs.Value(u"node"_s);
    tag.Sibling = attrs.Value(u"relationship"_s) == u"SIBLING"_s;
    return tag;
}

QList<TXMLNode> SubBlockCandidates(TXMLNode node, const TSubBlockTag &tag)
{
    if (tag.Node.isEmpty())
        return {node};
    QList<TXMLNode> elements;
    // The walk starts at the node's next sibling or at its first child, so the node itself is not
    // in the list.
    TXMLNode element = tag.Sibling ? node.NextSiblingElement() : node.FirstChildElement();
    for (; element; element = element.NextSiblingElement())
        elements << element;
    return elements;
}

TSubBlockFixes SubBlockFixes(const QString &table, const QString &templateName)
{
    // Order 170's report form is 1 until a block of AA017 is met, then 2; orders 01 and 03 mark
    // the change of their requisites once a block of AA001 or AA006 is met.
    if (table.compare(u"order170"_s, Qt::CaseInsensitive) == 0) {
        if (templateName == u"AA017"_s)
            return {u"update order170 set rep_form=1 where doc_id=?"_s,
                    u"update order170 set rep_form=2 where doc_id=?"_s};
        return {};
    }
    if (table.compare(u"order01"_s, Qt::CaseInsensitive) != 0 &&
        table.compare(u"order03"_s, Qt::CaseInsensitive) != 0)
        return {};
    // Only order01 or order03 in lower case can get here, so the name put into the statements is
    // one of two known words.
    const QString fixedTable = table.toLower();
    TSubBlockFixes fixes;
    // Only AA001 resets the mark. AA006 has no statement before its elements, so it leaves
    // standing a '1' that AA001 set earlier.
    if (templateName == u"AA001"_s)
        fixes.Before = u"update %1 set change='0' where doc_id=?"_s.arg(fixedTable);
    if (templateName == u"AA001"_s || templateName == u"AA006"_s)
        fixes.EachBlock = u"update %1 set change='1' where doc_id=?"_s.arg(fixedTable);
    return fixes;
}

} // namespace tarn
