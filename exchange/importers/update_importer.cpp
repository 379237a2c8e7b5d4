#include "update_importer.h"

#include "importer_file_checks.h"

#include <exchange/incoming/file_list.h>

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <xml/dictionary/dictionary_layout.h>
#include <xml/dictionary/dictionary_values.h>
#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The flag the main window and the online mode read after a run.
static const QString kReceivedUpdateFlag = u"RECEIVE_DICT_UPDATER"_s;

bool TUpdateImporter::CanImport(const TFileList &files)
{
    TXMLDocHelper xml;
    if (files.Count() != 1 || !LoadXmlQuietly(xml, files[0]))
        return false;
    const TXMLNode root = xml.GetDocumentElement();
    if (root.NodeName().compare(u"update"_s, Qt::CaseInsensitive) != 0)
        return false;
    m_releaseDate = ParseDictReleaseDate(DictReleaseDateText(xml));
    return true;
}

void TUpdateImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    RecordReceivedUpdate(ImpFileId, m_releaseDate);
}

void RecordReceivedUpdate(qint64 impFileId, const QDateTime &releaseDate, const QString &dc)
{
    TTARNParamStore *settings = SettingsStore();
    ExecSQLFmt(u"insert into s_update_log (update_number, user_id, imp_file_id, applied, "
               u"create_date, release_date, dc) values (1, :user_id, :imp_file_id, 'N', "_s +
                   GetCurrentDateForSQLStatement() + u", :release_date, :dc)"_s,
               {{u"user_id"_s, settings->GetInt(u"UserID"_s)},
                {u"imp_file_id"_s, impFileId},
                {u"release_date"_s, releaseDate},
                {u"dc"_s, dc.isEmpty() ? QVariant() : QVariant(dc)}});
    settings->SetBool(kReceivedUpdateFlag, true);
    settings->SetSaveToIni(kReceivedUpdateFlag, false);
}

QString TUpdateImporter::GetCaption()
{
    return u"Обновление справочников"_s;
}

} // namespace tarn
