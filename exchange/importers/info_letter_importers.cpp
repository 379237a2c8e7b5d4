#include "info_letter_importers.h"

#include "html_meta.h"
#include "importer_file_checks.h"
#include "importer_log.h"

#include <exchange/incoming/file_list.h>

#include <documents/store/doc_rows.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/dm/transaction.h>

#include <QDate>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TInfoLetterImporter::TInfoLetterImporter()
    : TInfoLetterImporter(u"INFOLET"_s, u"INFO_LT_NUM"_s)
{
}

TInfoLetterImporter::TInfoLetterImporter(QString docType, QString counterName)
    : m_docType(std::move(docType))
    , m_counterName(std::move(counterName))
{
}

bool TInfoLetterImporter::CanImport(const TFileList &files)
{
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'i') &&
           (HasFileExtension(files[0], u".RTF"_s) || HasFileExtension(files[0], u".HTM"_s));
}

void TInfoLetterImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    MoveToTargetDir(files);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    for (int i = 0; i < files.Count(); ++i) {
        const QString number = DocCounters().NextValue(m_counterName);
        TTransactionScope transaction;
        // The new row's own id: the highest id of that number could be another session's.
        m_lastDocId = InsertDocument(m_docType, number, TDocStatus::dsRCVD, today);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   u"values (:doc_id, :file_id, 'DOC_BINARY')"_s,
                   {{u"doc_id"_s, m_lastDocId}, {u"file_id"_s, files.GetFileID(i)}});
        transaction.Commit();
    }
}

QString TInfoLetterImporter::GetTargetDir()
{
    return TargetDirSetting(u"InfoLettersDir"_s);
}

QString TInfoLetterImporter::GetCaption()
{
    return u"Информационное письмо"_s;
}

// ---------------------------------------------------------------------------------------------

TNPTIImporter::TNPTIImporter()
    : TInfoLetterImporter(u"NPTI"_s, u"NPTI_NUM"_s)
{
}

bool TNPTIImporter::CanImport(const TFileList &files)
{
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'i') &&
           HasFileExtension(files[0], u".HTM"_s) && GetHTMLDocType(files[0]) == u"NPTI"_s;
}

QString TNPTIImporter::GetCaption()
{
    return u"Извещений о выплате и перечислении доходов"_s;
}

// ---------------------------------------------------------------------------------------------

TOwnerListRequestImporter::TOwnerListRequestImporter()
    : TInfoLetterImporter(u"OWNREQ"_s, u"OWNER_REQ_NUM"_s)
{
}

bool TOwnerListRequestImporter::CanImport(const TFileList &files)
{
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'r') && BeginsAsRtf(files[0]);
}

QString TOwnerListRequestImporter::GetTargetDir()
{
    return TargetDirSetting(u"OwnersDir"_s);
}

QString TOwnerListRequestImporter::GetCaption()
{
    return u"Запрос на раскрытие списка владельцев ц.б."_s;
}

// ---------------------------------------------------------------------------------------------

TUvedImporter::TUvedImporter()
    : TInfoLetterImporter(u"UVED"_s, u"UVED_NUM"_s)
{
}

bool TUvedImporter::CanImport(const TFileList &files)
{
    if (files.Count() != 1)
        return false;
    const QString extension = FileExtension(files[0]).toUpper();
    return !extension.isEmpty() && u".JPG.BMP.PCX.PNG.JPEG"_s.contains(extension);
}

QString TUvedImporter::GetTargetDir()
{
    return TargetDirSetting(u"NoticesDir"_s, u"Import/Notices"_s);
}

QString TUvedImporter::GetCaption()
{
    return u"Уведомление из реестра"_s;
}

// ---------------------------------------------------------------------------------------------

TOwnerListNoticeImporter::TOwnerListNoticeImporter()
    : TInfoLetterImporter(u"OWNERNOT"_s, u"OWNERNOT_NUM"_s)
{
}

bool TOwnerListNoticeImporter::CanImport(const TFileList &files)
{
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'd') &&
           (HasFileExtension(files[0], u".RTF"_s) || HasFileExtension(files[0], u".DBF"_s));
}

void TOwnerListNoticeImporter::Import(TFileList &files)
{
    if (HasFileExtension(files[0], u".RTF"_s)) {
        TInfoLetterImporter::Import(files);
        return;
    }
    // A table of the notice is only kept: no document, and the journal's file is not taken.
    LogImportLine(Context, u"Файл - %1"_s.arg(QFileInfo(files[0]).fileName()));
    MoveToTargetDir(files);
}

QString TOwnerListNoticeImporter::GetTargetDir()
{
    return TargetDirSetting(u"OwnersDir"_s);
}

QString TOwnerListNoticeImporter::GetCaption()
{
    return u"Уведомление о принятии (непринятии) списка владельцев ценных бумаг"_s;
}

// ---------------------------------------------------------------------------------------------

TRPOrdersReestrImporter::TRPOrdersReestrImporter()
    : TInfoLetterImporter(u"PRRSTR"_s, u"PRRSTR_NUM"_s)
{
}

bool TRPOrdersReestrImporter::CanImport(const TFileList &files)
{
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'g') && CanOpenDBFFile(files[0]);
}

QString TRPOrdersReestrImporter::GetTargetDir()
{
    return TargetDirSetting(u"RPOrdersReestrDir"_s);
}

QString TRPOrdersReestrImporter::GetCaption()
{
    return u"Реестры поручений по денежным требованиям"_s;
}

} // namespace tarn
