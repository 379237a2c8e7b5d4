/*
 * Loads an update file, decides which of its tables to apply and writes them to the database.
 * LoadFromFile must come first; Prepare then reads a plan for each table, asks the user where
 * needed and keeps the accepted plans in m_plans; Execute writes those plans in one transaction.
 * The plans hold nodes of m_document, from which the records are read only while writing. The
 * release date of the file is compared with the date stored for each dictionary and replaces it
 * once the table is done.
 */
#include "dictionary_updater.h"

#include "dictionary_layout.h"
#include "dictionary_plan.h"
#include "dictionary_statement.h"
#include "dictionary_values.h"
#include "updater_error.h"

#include <xml/xml_doc_helper.h>

#include <foundation/dialogs/log_viewer.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QFileInfo>
#include <QLocale>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString updaterClassName()
{
    return u"TUpdater"_s;
}

TUpdater::TUpdater() = default;
TUpdater::~TUpdater() = default;

// Fills the header fields that later steps rely on. A missing release date throws, while a missing
// schema version or description is accepted.
void TUpdater::LoadFromFile(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        RaiseUpdaterError(u"Файл «%1» не найден"_s, updaterClassName(), fileName);
    if (!m_document)
        m_document = std::make_unique<TXMLDocHelper>();
    m_document->SetValidateOnParse(false);
    m_fileName = fileName;
    if (!m_document->LoadFromFile(fileName, false) || !m_document->IsLoaded())
        RaiseUpdaterError(u"Файл обновления «%1» не является документом XML: %2"_s,
                          updaterClassName(), fileName, m_document->GetParseError().Reason);
    const TXMLNode root = m_document->GetDocumentElement();
    m_releaseDate = ParseDictReleaseDate(DictReleaseDateText(*m_document));
    bool ok = false;
    m_schemaVersion =
        DictElement(*m_document, root, u"schema_version"_s).Text().trimmed().toInt(&ok);
    // toInt leaves 0 on failure, so -1 is set to tell an absent or unreadable version from a real
    // 0.
    if (!ok)
        m_schemaVersion = -1;
    m_description = DictElement(*m_document, root, u"description"_s).Text();
}

void TUpdater::Log(const QString &text, int index)
{
    WriteLog(text);
    if (!m_log)
        return;
    if (index == -2 || (index == -1 && m_log->Count() == 0) || index >= m_log->Count())
        m_log->Add(text);
    else
        m_log->Put(index == -1 ? m_log->Count() - 1 : index, text);
}

// s_update_dtl keeps dates as the data module reads them: a date-time on the server, ISO text
// in the file database.
static QDateTime updaterStoredDate(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    // The format is 19 characters long, so the cut drops fractions of a second that would make the
    // parse fail. Text in another form gives an invalid date, which IsDictionaryOutdated takes as
    // outdated.
    return QDateTime::fromString(value.toString().left(19), u"yyyy-MM-dd HH:mm:ss"_s);
}

// A dictionary with no row, no readable date or a date before the file's is outdated without a
// question. An equal date is not, so the same file is not applied twice.
bool TUpdater::IsDictionaryOutdated(const QString &name, const QDateTime &date)
{
    TQuerySlot slot;
    slot.Open(u"select dict_name, dict_date from s_update_dtl where dict_name = :name"_s,
              {{u"name"_s, name}});
    if (slot->IsEmpty())
        return true;
    const QDateTime stored = updaterStoredDate(slot->GetValue(u"dict_date"_s));
    if (!stored.isValid() || stored < date)
        return true;
    // Past this point the stored date is no older than the file's and still lies in the future by
    // this computer's clock. Either may be wrong, so the user decides; this question is why
    // Prepare belongs on the GUI thread.
    if (stored <= QDateTime::currentDateTime())
        return false;
    const QString shortDate = u"dd.MM.yyyy"_s;
    return LogYesNoMsgFmt(
        u"Текущая дата, установленная на вашем компьютере %1. Дата последнего обновления "
        u"справочника <%2> %3 еще не наступила. Считать дату последнего обновления справочника "
        u"некорректной и обновить справочник?"_s,
        nullptr, MB_YESNO | MB_ICONQUESTION, QDate::currentDate().toString(shortDate),
        slot->GetStr(u"dict_name"_s), stored.date().toString(shortDate));
}

bool TUpdater::CanUpdateTable(const QString &table)
{
    if (m_distrCenter == u"QVT"_s)
        return true;
    const QVariant value = GetSQLValueFmt(
        u"select self_record from distr_center_tables where dc = :dc and table_name = :t"_s,
        {{u"dc"_s, m_distrCenter}, {u"t"_s, table}});
    return value.toString() != u"-1"_s;
}

bool TUpdater::TableHasColumn(const QString &table, const QString &column)
{
    // Building the table object applies the allow-list, so a table outside it throws instead of
    // giving false.
    return TDictionaryTable(table, {}).HasColumn(column);
}

// The row is found by name alone, so a dictionary keeps one date whichever update wrote it. The
// insert runs only when the update touched no row.
void TUpdater::MarkDictionaryDate(const QString &name)
{
    const QVariantMap binds = {
        {u"id"_s, m_updateId}, {u"name"_s, name}, {u"date"_s, m_releaseDate}};
    if (ExecSQLFmt(u"update s_update_dtl set update_id = :id, dict_date = :date "
                   u"where dict_name = :name"_s,
                   binds) == 0)
        ExecSQLFmt(u"insert into s_update_dtl (update_id, dict_name, dict_date) "
                   u"values (:id, :name, :date)"_s,
                   binds);
}

void TUpdater::Prepare()
{
    if (!m_document || !m_document->IsLoaded())
        RaiseUpdaterError(u"Файл обновления не загружен"_s, updaterClassName());
    m_plans.clear();
    const TXMLNode dataUpdate =
        DictElement(*m_document, m_document->GetDocumentElement(), u"data_update"_s);
    // Every table is checked, and every question answered, before the first row is written.
    if (dataUpdate) {
        // ReadPlans finishes for the whole file before the first question, so one bad table stops
        // the update before the user is asked anything.
        for (TDictTablePlan &plan : ReadPlans(dataUpdate))
            if (ShouldApply(plan))
                m_plans.push_back(std::move(plan));
    }
    m_prepared = true;
}

void TUpdater::Execute()
{
    // A question waiting for the user must not hold the transaction (and its locks) open.
    if (!m_prepared)
        Prepare();
    // Cleared before the work, so another Execute, even after a failure, prepares again and
    // compares with the dates then stored.
    m_prepared = false;
    TTransactionScope transaction;
    for (const TDictTablePlan &plan : m_plans)
        ApplyTable(plan);
    // Reached only when every table went through; an exception from any record leaves before it,
    // so no table is kept alone.
    transaction.Commit();
}

std::vector<TDictTablePlan> TUpdater::ReadPlans(const TXMLNode &dataUpdate) const
{
    std::vector<TDictTablePlan> plans;
    for (TXMLNode table = dataUpdate.FirstChildElement(); table; table = table.NextSiblingElement())
        plans.push_back(ReadDictTablePlan(*m_document, table));
    return plans;
}

// A refusal is logged and drops only this table; the others in the file still go ahead. The date
// is looked up under Comments, the same name MarkDictionaryDate writes.
bool TUpdater::ShouldApply(const TDictTablePlan &plan)
{
    if (!IsDictionaryOutdated(plan.Comments, m_releaseDate)) {
        LogFmt(u"%1 содержит свежие данные и не подлежит обновлению"_s, -2, plan.Comments);
        Log(u" "_s);
        return false;
    }
    if (!CanUpdateTable(plan.TableName)) {
        LogFmt(u"Справочник «%1» не может быть обновлён центром распостранения данных «%2»"_s, -2,
               plan.Display, m_distrCenter);
        Log(u" "_s);
        return false;
    }
    return true;
}

void TUpdater::ApplyTable(const TDictTablePlan &plan)
{
    if (plan.TableName.compare(u"certificates"_s, Qt::CaseInsensitive) == 0 && SettingsStore()) {
        // The directory-update window offers to load the received certificates afterwards.
        SettingsStore()->SetBool(u"DictCertsApply"_s, true);
        SettingsStore()->SetSaveToIni(u"DictCertsApply"_s, false);
    }
    Log(u"Обновление «"_s + plan.Display + u"»"_s);
    Log(u" "_s);
    // The mark has to run before the records: it sets in_use to 'N', and the insert or update of a
    // listed row writes 'Y' again. Run afterwards, it would undo them.
    if (!plan.MarkSql.isEmpty())
        ExecSQLFmt(plan.MarkSql, {{u"dc"_s, m_distrCenter}});
    // Prepared once for the table, bound for each record.
    TDictStatement exists(plan.ExistsSql);
    TDictStatement insert(plan.InsertSql);
    TDictStatement update(plan.UpdateSql);
    TDictStatement blob(plan.BlobSql);
    const QList<TXMLNode> records = DictElementRun(*m_document, plan.Element, u"table_record"_s);
    int number = 0;
    for (const TXMLNode &record : records) {
        ++number;
        const QStringList values = DictRecordValues(*m_document, record);
        const QVariantMap binds = DictRecordBinds(plan, values, m_distrCenter);
        // Looked up for each record, after the earlier ones were written, so a key repeated in the
        // file can meet the row its first record inserted.
        const bool found = exists.HasRow(binds);
        // Index -1 rewrites the last line of the window, so progress takes one line however many
        // records there are.
        LogFmt(u"\tЗапись %1 \"%2\""_s, -1, number, values.value(plan.FirstKey));
        if (!found)
            insert.Exec(binds);
        else
            update.Exec(binds); // none when every column is a key
        // Runs last because the insert leaves blob columns out and the row must exist before its
        // blob can be set. Without a blob column this does nothing.
        blob.Exec(binds);
    }
    // Written in the same transaction as the rows, so the stored date cannot move forward without
    // the data.
    MarkDictionaryDate(plan.Comments);
    LogFmt(u"Обработано %1 записей"_s, -1, number);
    Log(u"Готово!"_s);
    Log(QString());
}

} // namespace tarn
