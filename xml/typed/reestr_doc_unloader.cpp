/*
 * Writes a document's XML file from one database row and reads such a file back into a new row.
 * UnloadDoc opens the row's query, lets the virtual WriteBody append elements, then prunes empty
 * ones and saves; LoadDoc inserts the row, parses the file and hands over to the virtual LoadBody.
 * Everything belonging to one run travels in a TReestrDocCall, which is why the static helpers
 * take it as their first argument. The write helpers that read columns work only while BodyQuery
 * is set, and the read helpers need the row to exist, since they only update it.
 */
#include "reestr_doc_unloader.h"

#include <xml/xml_library.h>

#include <documents/manager/stored_statement.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/dm/data_module.h>

#include <libxml/tree.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TReestrDocCall::TReestrDocCall(int docId, int tranzitDocId, TBodyRow row)
    : DocId(docId)
    , TranzitDocId(tranzitDocId)
    , Row(std::move(row))
{}

TCustomReestrDocUnloader::TCustomReestrDocUnloader(QString root, QString version, QString tableName,
                                                   int orderDescId, bool versionAsAttribute,
                                                   bool keyByDocId)
    : TCustomDocUnloader(std::move(root), std::move(version), std::move(tableName), orderDescId,
                         versionAsAttribute)
    , m_keyByDocId(keyByDocId)
{
    // The table name is joined into the SQL of UnloadDoc and PrepareLoad, so it is checked once
    // here, after the base has stored it, and those methods can use it as it is.
    if (!IsPlainSqlIdentifier(TableName()))
        throw EArgumentError(u"Недопустимое имя таблицы: «%1»"_s.arg(TableName()));
}

// Fixes the key for the whole call: the select in UnloadDoc, the insert in PrepareLoad and the
// updates of the readers all use this one column and value.
TBodyRow TCustomReestrDocUnloader::bodyRow(int docId, int tranzitDocId) const
{
    return m_keyByDocId ? TBodyRow{TableName(), u"doc_id"_s, docId}
                        : TBodyRow{TableName(), u"tranzit_doc_id"_s, tranzitDocId};
}

void TCustomReestrDocUnloader::UnloadDoc(int docId, const QString &fileName) const
{
    const int tranzitDocId = GetCurrentTranzitDocId(docId);
    TReestrDocCall call(docId, tranzitDocId, bodyRow(docId, tranzitDocId));
    call.XMLDoc.NewDocument(Root(), false, false);
    {
        TQuerySlot body;
        // The slot owns the query and the call only points to it, so the inner block has to
        // enclose WriteBody. Table and key column are joined as text, the key value is bound.
        call.BodyQuery = &body.Open(u"select * from "_s + call.Row.Table + u" where "_s +
                                        call.Row.KeyColumn + u" = :key"_s,
                                    {{u"key"_s, call.Row.Key}});
        WriteBody(call);
        // Cleared before the slot goes out of scope, so the call does not keep a pointer to a
        // query that has ended.
        call.BodyQuery = nullptr;
    }
    // Lets the writers append elements without testing each column for data. It has to run after
    // WriteBody and before the save, or the empty elements would reach the file.
    call.XMLDoc.RemoveEmptyElements();
    call.XMLDoc.SaveToFile(fileName);
}

void TCustomReestrDocUnloader::LoadDoc(const QString &fileName, int docId, int tranzitDocId) const
{
    TReestrDocCall call(docId, tranzitDocId, bodyRow(docId, tranzitDocId));
    PrepareLoad(call, fileName);
    LoadBody(call);
}

void TCustomReestrDocUnloader::PrepareLoad(TReestrDocCall &call, const QString &fileName) const
{
    // Comes before any reading because the element readers are updates by key: without this row
    // they would match nothing and the values would be lost silently.
    ExecSQLFmt(u"insert into "_s + call.Row.Table + u" ("_s + call.Row.KeyColumn +
                   u") values (:key)"_s,
               {{u"key"_s, call.Row.Key}});
    call.XMLDoc.SetValidateOnParse(false);
    call.XMLDoc.LoadFromFile(fileName, false);
}

void TCustomReestrDocUnloader::LoadBody(TReestrDocCall &) const {}

void TCustomReestrDocUnloader::WriteBody(TReestrDocCall &call) const
{
    WriteHeader(call);
}

void TCustomReestrDocUnloader::WriteHeaderExtra(TReestrDocCall &, TXMLNode) const {}

void TCustomReestrDocUnloader::WriteHeader(TReestrDocCall &call) const
{
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    if (VersionAsAttribute()) {
        // A kind with version "2" in this form gets the attribute version="2" and a child
        // "version" holding "1"; in the other form the child itself holds "2" and there is no
        // attribute.
        TXMLDocHelper::SetAttribute(root, u"version"_s, Version());
        AppendTextElement(call, root, u"version"_s, u"1"_s);
    } else {
        AppendTextElement(call, root, u"version"_s, Version());
    }
    const TXMLNode header = call.XMLDoc.AppendElement(root, u"header"_s);
    AppendTextElement(call, header, u"doc_num"_s, GetDocNum(call.DocId));
    WriteDateElement(call, header, u"doc_date"_s, true, GetDocDate(call.DocId));
    WriteHeaderExtra(call, header);
}

TXMLNode TCustomReestrDocUnloader::AppendTextElement(TReestrDocCall &call, TXMLNode parent,
                                                     const QString &name, const QString &text)
{
    const TXMLNode element = call.XMLDoc.AppendElement(parent, name);
    element.SetText(text);
    return element;
}

void TCustomReestrDocUnloader::WriteDateElement(TReestrDocCall &call, TXMLNode parent,
                                                const QString &name, bool withDateChild,
                                                const QDateTime &value)
{
    // Without this check an invalid date would still create the element, with an empty text.
    if (!value.isValid())
        return;
    TXMLNode element = call.XMLDoc.AppendElement(parent, name);
    if (withDateChild)
        element = call.XMLDoc.AppendElement(element, u"date"_s);
    // Only the day is written; the time part of the column's value is dropped.
    element.SetText(value.date().toString(u"yyyy-MM-dd"_s));
}

void TCustomReestrDocUnloader::WriteDocLink(TReestrDocCall &call, TXMLNode parent,
                                            const QString &outNumColumn, const QString &inNumColumn,
                                            const QString &outDateColumn,
                                            const QString &inRegDateColumn)
{
    Q_ASSERT(call.BodyQuery);
    const TQVTQuery &body = *call.BodyQuery;
    AppendTextElement(call, parent, u"out_doc_num"_s, body.GetStr(outNumColumn));
    AppendTextElement(call, parent, u"in_doc_num"_s, body.GetStr(inNumColumn));
    WriteDateElement(call, parent, u"out_doc_date"_s, true, body.GetDateTime(outDateColumn));
    WriteDateElement(call, parent, u"in_reg_date"_s, true, body.GetDateTime(inRegDateColumn));
}

void TCustomReestrDocUnloader::ReadDocLink(TReestrDocCall &call, TXMLNode node,
                                           const QString &outNumColumn, const QString &inNumColumn,
                                           const QString &outDateColumn,
                                           const QString &inRegDateColumn)
{
    if (node.IsNull())
        return;
    // The paths mirror WriteDocLink: the numbers sit directly below the node, the dates one level
    // deeper in "date". A change to one method needs the same change in the other.
    ReadText(call, node, u"out_doc_num"_s, 15, outNumColumn);
    ReadText(call, node, u"in_doc_num"_s, 15, inNumColumn);
    ReadDate(call, node, u"out_doc_date/date"_s, outDateColumn);
    ReadDate(call, node, u"in_reg_date/date"_s, inRegDateColumn);
}

void TCustomReestrDocUnloader::WriteAddInfo(TReestrDocCall &call, TXMLNode parent)
{
    Q_ASSERT(call.BodyQuery);
    const QString text = call.BodyQuery->GetStr(u"add_info"_s);
    const TXMLNode element = call.XMLDoc.AppendElement(parent, u"add_info"_s);
    // A text such as "<b>a</b>" becomes real child elements, while "<b>a" is not well formed and
    // is set as plain text, so a broken fragment cannot spoil the document.
    if (TXMLDocHelper::IsWellFormedFragment(text))
        call.XMLDoc.SetInnerXML(element, text);
    else
        element.SetText(text);
}

// The markup of the element's children as the document writes it (entities escaped), without
// the element's own tags: the same for <add_info/> and for an element with attributes.
static QString reestrChildMarkup(TXMLNode element)
{
    const auto *node = XmlNodePtr<xmlNode>(element);
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr)
        throw Exception(u"Не хватает памяти для разбора элемента XML"_s);
    // Each child is dumped with level 0 and format 0, so no indentation is added and the result
    // holds just the markup of the children.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        xmlNodeDump(buffer, node->doc, child, 0, 0);
    // Copies the text out of the buffer, which has to happen before the buffer is freed.
    const QString markup = QString::fromUtf8(
        reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return markup;
}

void TCustomReestrDocUnloader::ReadAddInfo(TReestrDocCall &call, TXMLNode parent)
{
    const TXMLNode element = call.XMLDoc.SelectNode(parent, u"add_info"_s, false, 1);
    if (element.IsNull())
        return;
    const QString markup = reestrChildMarkup(element);
    // The dump escapes a "<" inside text as "&lt;", so a raw "<" here means real markup below
    // add_info and not a character of its text.
    if (markup.contains(u'<') && TXMLDocHelper::IsWellFormedFragment(markup)) {
        WriteText(call, markup, u"add_info"_s, 254);
        return;
    }
    QString text = element.Text();
    // "&amp;" is decoded last so that one level of escaping is removed: "&amp;lt;" ends as "&lt;".
    // Decoded first, it would go on to become "<".
    text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&amp;"_s, u"&"_s);
    WriteText(call, text, u"add_info"_s, 254);
}

QString TCustomReestrDocUnloader::ReadText(TReestrDocCall &call, TXMLNode parent,
                                           const QString &path, int maxLength,
                                           const QString &column)
{
    return ReadNodeText(call.XMLDoc, parent, path, maxLength, call.Row, column);
}

void TCustomReestrDocUnloader::ReadNumber(TReestrDocCall &call, TXMLNode parent,
                                          const QString &path, const QString &column)
{
    ReadNodeNumber(call.XMLDoc, parent, path, call.Row, column);
}

void TCustomReestrDocUnloader::ReadNumberText(TReestrDocCall &call, TXMLNode parent,
                                              const QString &path, const QString &column)
{
    ReadNodeNumberText(call.XMLDoc, parent, path, call.Row, column);
}

void TCustomReestrDocUnloader::ReadDate(TReestrDocCall &call, TXMLNode parent, const QString &path,
                                        const QString &column)
{
    ReadNodeDate(call.XMLDoc, parent, path, call.Row, column);
}

QString TCustomReestrDocUnloader::WriteText(TReestrDocCall &call, const QString &text,
                                            const QString &column, int maxLength)
{
    return WriteColumnText(text, call.Row, column, maxLength);
}

} // namespace tarn
