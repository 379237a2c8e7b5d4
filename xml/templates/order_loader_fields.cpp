// The fields of a loaded document's blocks: a template's tags read once, and the elements of a
// block they find, typed as the tags say.

#include "order_loader.h"

#include <xml/templates/templater.h>
#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The name is everything between the leading "<" and the first ">", with nothing split off:
// "<ROW>" gives "ROW". Blanks before the "<" are ignored. A text that starts otherwise, has no
// ">", or opens with a "<#...>" tag or a "<?...?>" declaration gives an empty string.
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

// Parsed once per distinct template text and kept in m_tags. The returned list shares its elements
// with the cached one while nobody detaches it, so the columns that ReadFields stores in a tag are
// found again for later blocks.
QList<TOrderLoader::TLoaderTag> TOrderLoader::Tags(const QString &templ)
{
    auto it = m_tags.find(templ);
    if (it != m_tags.end())
        return *it;
    QList<TLoaderTag> tags;
    // NextTag counts positions from 1 and keeps 0 for "no more tags". For "<#A><#B>" the calls
    // return 5, then 9, then 0.
    qsizetype at = 1;
    for (;;) {
        TLoaderTag tag;
        at = NextTag(at, templ, tag.Name, tag.Attrs);
        if (at == 0)
            break;
        tag.IsTemplate = tag.Name == u"TEMPLATE"_s;
        // NextTag leaves quotes in the values, so these flags match only an unquoted, upper-case
        // TRUE.
        tag.Skip = tag.Attrs.Value(u"skip"_s) == u"TRUE"_s;
        tag.Joker = tag.Attrs.Value(u"joker"_s) == u"TRUE"_s;
        const QString element = tag.Attrs.Value(u"tag"_s);
        // A tag names its column; "tag" names another element to read it from. A tag SUMMA with
        // tag=Amount fills column SUMMA from element Amount.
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

// Gives the columns and values of one block, with shape holding one character per tag: '1' where
// the tag gave a field, '0' where it was passed over. Three tags with the second's element absent
// give "101". For the same tags and table, equal shapes mean the same columns in the same order.
QList<TOrderLoader::TFieldValue> TOrderLoader::ReadFields(TXMLNode node,
                                                          const QList<TLoaderTag> &tags,
                                                          const QString &table, QByteArray &shape)
{
    // The block's own name and its children's, read once: every field looks among them.
    QList<std::pair<QString, TXMLNode>> elements{{node.NodeName(), node}};
    for (TXMLNode child = node.FirstChildElement(); child; child = child.NextSiblingElement())
        elements.append({child.NodeName(), child});
    // The first match wins: the block itself comes before its children, and of repeated children
    // only the first is read.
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
        // An absent element leaves its column out altogether, while an empty one still writes the
        // default or NULL.
        const TXMLNode element = find(tag.Element);
        if (!element)
            continue;
        // The tags may serve several tables, so the resolved columns are kept with the table they
        // belong to. The table is noted last: if Column throws, the next call resolves them again.
        if (tag.ColumnsTable != table) {
            tag.QuotedColumn = Column(table, tag.Name, &tag.ColumnType);
            tag.QuotedAttributeColumn =
                tag.Attribute.isEmpty() ? QString() : Column(table, tag.FieldName);
            tag.ColumnsTable = table;
        }
        shape[i] = '1';
        QString value = element.Text();
        if (tag.Joker)
            ApplyJoker(element);
        // With the map "Y=1;N=0" the text "Y" becomes "1"; a text the map does not hold throws
        // ELoadOrder.
        if (!tag.ReplaceVal.isEmpty())
            value = GetReplaceVal(tag.ReplaceVal, value, true);
        // The default comes after the replacement, so it is written as it stands in the template
        // and not looked up in the map.
        if (value.isEmpty())
            value = tag.Default;
        fields.append({tag.QuotedColumn, ValueToSQL(value, tag.Type, tag.ColumnType)});
        if (!tag.Attribute.isEmpty())
            fields.append(
                {tag.QuotedAttributeColumn, TXMLDocHelper::GetAttribute(element, tag.Attribute)});
    }
    return fields;
}

// Gives one pair for each name in the comma-separated list. A name without a tag or without an
// element keeps its place with an invalid QVariant; a name that is no column of the table throws
// in Column.
QList<std::pair<QString, QVariant>> TOrderLoader::ParentKeyValues(TXMLNode node,
                                                                  const QList<TLoaderTag> &tags,
                                                                  const QString &names,
                                                                  const QString &table)
{
    QList<std::pair<QString, QVariant>> values;
    for (const QString &part : names.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        TFieldType type = TFieldType::Unknown;
        const QString column = Column(table, name, &type);
        QVariant value;
        for (const TLoaderTag &tag : tags) {
            if (tag.IsTemplate || tag.Name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const TXMLNode element = m_doc->SelectNode(node, tag.Element, false, 1);
            if (element)
                value = ValueToSQL(element.Text(), tag.Type, type);
            // The first tag of that name decides, even when its element was not found.
            break;
        }
        values.append({column, value});
    }
    return values;
}

} // namespace tarn
