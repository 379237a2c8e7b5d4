/*
 * Collects the results of a document's checks in one ordered list and turns that list into display
 * strings, database rows, description elements or a CHECKING block. Results come in through
 * AddError, which LoadFromDB also uses for stored rows, or in bulk through AddErrors. Severity
 * steers the output: results of severity 0 are skipped by the writers, and the CHECKING block
 * takes its verdict from severity 2 alone. The writing methods leave the list unchanged, so one
 * list can feed several outputs.
 */
#include "registrar_doc_errors.h"

#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>
#include <xml/xml_doc_helper.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TRegistrarDocError::DisplayText() const
{
    switch (Severity) {
    case 1:
        return u"[Предупреждение] "_s + Text;
    case 2:
        return u"[Ошибка] "_s + Text;
    default:
        return Text;
    }
}

int TRegistrarDocErrors::AddError(const QString &text, int severity, int kind)
{
    // Results are only appended, so the index returned below stays good for GetError until
    // ClearErrors empties the list.
    m_items.push_back({text, severity, kind});
    return Count() - 1;
}

void TRegistrarDocErrors::AddErrors(const TRegistrarDocErrors &other)
{
    const std::vector<TRegistrarDocError> copy = other.m_items; // other may be this list
    // A vector may not insert a range of its own elements, since growth can move what the
    // iterators point to. With the copy, a list of 3 added to itself becomes 6.
    m_items.insert(m_items.end(), copy.begin(), copy.end());
}

int TRegistrarDocErrors::MaxSeverity() const
{
    int worst = 0;
    for (const TRegistrarDocError &item : m_items)
        worst = std::max(worst, item.Severity);
    return worst;
}

int TRegistrarDocErrors::MaxSeverityOfKind(int kind) const
{
    int worst = 0;
    for (const TRegistrarDocError &item : m_items) {
        if (item.Kind == kind)
            worst = std::max(worst, item.Severity);
    }
    return worst;
}

void TRegistrarDocErrors::ForEachError(const std::function<void(const QString &)> &visit) const
{
    for (const TRegistrarDocError &item : m_items) {
        if (item.Severity != 0)
            visit(item.DisplayText());
    }
}

void TRegistrarDocErrors::SaveToDB(int tranzitDocId) const
{
    for (const TRegistrarDocError &item : m_items) {
        if (item.Severity == 0)
            continue;
        // The text is cut to 1024 UTF-16 units for the row only; the result in memory keeps its
        // full text, so a list read back can hold shorter texts.
        ExecSQLFmt(u"insert into tranzit_doc_checkings (tranzit_doc_id, checking_type, "
                   "description, severity) values (:tdoc, 'RCP', :text, :severity)"_s,
                   {{u"tdoc"_s, tranzitDocId},
                    {u"text"_s, item.Text.left(1024)},
                    {u"severity"_s, item.Severity == 2 ? u"ERR"_s : u"WRN"_s}});
    }
}

void TRegistrarDocErrors::LoadFromDB(int tranzitDocId)
{
    TQuerySlot slot;
    // Ordering by the row key gives the same sequence on each load.
    TQVTQuery &rows = slot.Open(u"select severity, description from tranzit_doc_checkings "
                                "where tranzit_doc_id = :tdoc order by tranzit_checking_id"_s,
                                {{u"tdoc"_s, tranzitDocId}});
    for (; !rows.Eof(); rows.Next()) {
        // Trimming lets a code padded with blanks match the comparisons below.
        const QString code = rows.GetValue(u"severity"_s).toString().trimmed();
        int severity = 0;
        if (code == u"ERR"_s)
            severity = 2;
        else if (code == u"WRN"_s)
            severity = 1;
        else
            throw Exception(u"Неизвестное значение поля severity в таблице "
                            "tranzit_doc_checkings\rtranzit_doc_id = %1"_s.arg(tranzitDocId));
        // The list is not cleared first: loading into a filled list appends, and loading twice
        // doubles the stored results.
        AddError(rows.GetValue(u"description"_s).toString(), severity, 1);
    }
}

void TRegistrarDocErrors::WriteDescriptions(TXMLDocHelper &doc) const
{
    for (const TRegistrarDocError &item : m_items) {
        if (item.Severity == 0)
            continue;
        TXMLNode node = doc.AppendElement(doc.GetDocumentElement(), u"description"_s);
        node.SetText(item.Text);
        TXMLDocHelper::SetAttribute(node, u"type"_s,
                                    item.Severity == 1 ? u"warning"_s : u"error"_s);
    }
}

TXMLNode TRegistrarDocErrors::WriteCheckingBlock(TXMLDocHelper &doc, TXMLNode parent) const
{
    QStringList texts;
    for (const TRegistrarDocError &item : m_items) {
        if (item.Severity == 2)
            texts << item.Text;
    }
    // Errors "A" and "B" with a warning "C" between them give "A B", so RESULT is ERROR and
    // CAPTION holds "A B". With warnings alone the string is empty, RESULT is SUCCESS and no
    // CAPTION is written.
    const QString joined = texts.join(u' ').trimmed();
    TXMLNode checking = doc.AppendElement(parent, u"CHECKING"_s);
    TXMLDocHelper::SetAttribute(checking, u"RESULT"_s,
                                joined.isEmpty() ? u"SUCCESS"_s : u"ERROR"_s);
    if (!joined.isEmpty())
        doc.AppendElement(checking, u"CAPTION"_s).SetText(joined);
    return checking;
}

} // namespace tarn
