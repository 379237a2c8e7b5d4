/*
 * Turns the XML text of a rests answer into rows of an in-memory table of strings. RestsFieldNames
 * is the one list behind the columns, their order and the elements looked up in a row, so a name
 * added there changes all three. ParseRests gathers complaints in a string while it reads on, and
 * decides only at the end whether the rows stay. Complaints and caught exceptions both leave
 * through logAndWarn.
 */
#include "rests_parser.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRestsFieldWidth = 100;

// A box only where one can be shown; the text is in the log either way.
void logAndWarn(const QString &text)
{
    WriteLog(text);
    if (IsGuiThread())
        ShowWarning(text);
}

} // namespace

const QStringList &RestsFieldNames()
{
    static const QStringList names{u"section_code"_s,  u"section_type"_s,  u"section_state"_s,
                                   u"section_status"_s, u"security_code"_s, u"security_name"_s,
                                   u"security_reg_num"_s, u"value"_s};
    return names;
}

std::unique_ptr<TMemoryDataSet> ParseRests(const QString &restsXml)
{
    try {
        auto dataSet = std::make_unique<TMemoryDataSet>();
        for (const QString &name : RestsFieldNames())
            dataSet->AddField(name, TFieldType::String, kRestsFieldWidth);
        const QString heading = u"Докумет не соответствует стандарту  \r\n"_s;
        QString errors = heading;

        TXMLDocHelper doc;
        doc.SetValidateOnParse(false);
        doc.LoadFromString(restsXml);
        if (doc.GetParseError().ErrorCode != 0)
            errors += doc.GetParseError().Reason;
        TXMLNode rests = doc.GetDocumentElement();
        if (rests && rests.NodeName() != u"rests"_s)
            rests = doc.SelectNode(rests, u"rests"_s);
        if (!rests)
            errors += u"Корневой элемент не найден  \r\n"_s;

        dataSet->Open();
        // Counts every child node, also those skipped for not being a rest element, so the number
        // in a message is a zero-based node position and not a row number.
        int index = 0;
        for (TXMLNode child = rests.FirstChild(); child; child = child.NextSibling(), ++index) {
            if (child.NodeName() != u"rest"_s)
                continue;
            QList<QVariant> values;
            for (const QString &field : RestsFieldNames()) {
                const TXMLNode element = doc.SelectNode(child, field);
                if (!element) {
                    errors += u"Элемент %1 не найден в %2 ветке %3  \r\n"_s.arg(
                        field, QString::number(index), child.NodeName());
                    // The empty value holds the place, so later values stay under their own
                    // columns and further missing fields are still reported.
                    values << QVariant();
                    continue;
                }
                values << element.Text().left(kRestsFieldWidth);
            }
            dataSet->AppendRecord(values);
        }
        // errors began as a copy of heading, so a difference means something was appended; one
        // missing element is enough to drop all rows.
        if (errors != heading) {
            // Open empties the rows.
            dataSet->Close();
            dataSet->Open();
            logAndWarn(errors);
        }
        return dataSet;
    } catch (const Exception &e) {
        logAndWarn(e.Message());
        return nullptr;
    }
}

} // namespace tarn
