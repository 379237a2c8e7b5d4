/*
 * Accepts a directory update that arrives as a single XML file and leaves it pending for a later
 * step to apply. CanImport recognises the file and keeps its release date in the object, so it has
 * to run before Import on the same instance. Import runs the base import, records the pending row
 * and raises the run's flag, then reads the XML again to log texts too wide for their columns.
 * That last pass only reports: it alters neither the update nor its row.
 */
#include "update_importer.h"

#include "importer_file_checks.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <foundation/data/column_info.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <xml/dictionary/dictionary_layout.h>
#include <xml/dictionary/dictionary_plan.h>
#include <xml/dictionary/dictionary_values.h>
#include <xml/xml_doc_helper.h>

#include <QHash>
#include <QSqlDatabase>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The flag the main window and the online mode read after a run.
static const QString kReceivedUpdateFlag = u"RECEIVE_DICT_UPDATER"_s;

bool TUpdateImporter::CanImport(const TFileList &files)
{
    // The count is tested first, so files[0] is not touched when the list is empty.
    TXMLDocHelper xml;
    if (files.Count() != 1 || !LoadXmlQuietly(xml, files[0]))
        return false;
    const TXMLNode root = xml.GetDocumentElement();
    if (root.NodeName().compare(u"update"_s, Qt::CaseInsensitive) != 0)
        return false;
    // Read only after the root name has matched, so a foreign XML file is declined without being
    // asked for a date. An update lacking one leaves by exception, not by false.
    m_releaseDate = ParseDictReleaseDate(DictReleaseDateText(xml));
    return true;
}

// The width of each text column of the table (0: no limit), by lower-case name.
static QHash<QString, int> updateTextWidths(const QString &table)
{
    QHash<QString, int> widths;
    // The false asks Qt for the connection as it stands, without opening it if it is closed.
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    for (const TColumnInfo &column : TableColumns(db, table)) {
        // Columns of other types get no entry, and a lookup for them yields 0, which the caller
        // reads as no limit.
        if (column.DataType == TFieldType::String || column.DataType == TFieldType::FixedChar)
            widths.insert(column.Name.toLower(), column.Size);
    }
    return widths;
}

// Names in the run's log each text of the update wider than its column, when the update
// arrives: applied, it would be refused by the server or kept by the file database beyond the
// column's width. A table the updater refuses is left to the updater to name.
static void logOverlongUpdateTexts(const TXMLDocHelper &xml, TReceiveContext *context)
{
    const TXMLNode dataUpdate = DictElement(xml, xml.GetDocumentElement(), u"data_update"_s);
    // With no data_update element the loop starts from a null node and does nothing.
    for (TXMLNode element = dataUpdate ? dataUpdate.FirstChildElement() : TXMLNode(); element;
         element = element.NextSiblingElement()) {
        std::optional<TDictTablePlan> plan;
        try {
            plan = ReadDictTablePlan(xml, element);
        } catch (const Exception &) {
            continue;
        }
        // Fetched once for each table element, not for each record.
        const QHash<QString, int> widths = updateTextWidths(plan->TableName.trimmed().toLower());
        for (const TXMLNode &record : DictElementRun(xml, plan->Element, u"table_record"_s)) {
            const QStringList values = DictRecordValues(xml, record);
            // Stops at the shorter of the two lists, since a record may hold fewer or more values
            // than the plan has columns.
            for (qsizetype i = 0; i < plan->Columns.size() && i < values.size(); ++i) {
                const TDictColumnDef &column = plan->Columns[i];
                const int width = widths.value(column.Name.toLower());
                if (column.Type != TDictFieldType::Text || width <= 0)
                    continue;
                // Measured after decoding, because the column will hold the decoded text. With a
                // width of 10, a text of 10 passes and one of 11 is logged.
                const QString text = DecodeDictValue(column.Type, values[i]).toString();
                if (text.size() <= width)
                    continue;
                // The key value tells the reader which record is meant, and is empty if the record
                // is too short to have it. All the arguments go into one arg call, so a "%1"
                // inside the update's own text is not replaced.
                const QString line =
                    u"Обновление справочников: значение поля %1.%2 записи «%3» (%4 симв.) длиннее "
                    "колонки (%5 симв.): «%6»"_s.arg(plan->TableName, column.Name,
                                                     values.value(plan->FirstKey),
                                                     QString::number(text.size()),
                                                     QString::number(width), text);
                if (context)
                    context->LogWarning(line);
                else
                    WriteLog(line);
            }
        }
    }
}

void TUpdateImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    // Recorded before the width check, so a failure to reload the XML costs only the warnings.
    RecordReceivedUpdate(ImpFileId, m_releaseDate);
    TXMLDocHelper xml;
    if (LoadXmlQuietly(xml, files[0]))
        logOverlongUpdateTexts(xml, Context);
}

void RecordReceivedUpdate(qint64 impFileId, const QDateTime &releaseDate, const QString &dc)
{
    TTARNParamStore *settings = SettingsStore();
    // The current date is joined in as an SQL expression, since a bound parameter could carry only
    // a value. An empty dc is stored as NULL, not as an empty string.
    ExecSQLFmt(u"insert into s_update_log (update_number, user_id, imp_file_id, applied, "
               u"create_date, release_date, dc) values (1, :user_id, :imp_file_id, 'N', "_s +
                   GetCurrentDateForSQLStatement() + u", :release_date, :dc)"_s,
               {{u"user_id"_s, settings->GetInt(u"UserID"_s)},
                {u"imp_file_id"_s, impFileId},
                {u"release_date"_s, releaseDate},
                {u"dc"_s, dc.isEmpty() ? QVariant() : QVariant(dc)}});
    // Raised after the insert, so an insert that throws leaves the flag as it was.
    settings->SetBool(kReceivedUpdateFlag, true);
    settings->SetSaveToIni(kReceivedUpdateFlag, false);
}

QString TUpdateImporter::GetCaption()
{
    return u"Обновление справочников"_s;
}

} // namespace tarn
