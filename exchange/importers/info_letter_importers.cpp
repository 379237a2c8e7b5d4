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
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What tells a kind of letter apart, where it is kept and what it is called.
struct TInfoLetterRow
{
    TInfoLetterKind Kind;
    QStringView DocType;     // documents.doc_type as stored
    QStringView Counter;     // the counter its number is drawn from
    QStringView Caption;
    QStringView DirSetting;  // the setting naming the folder it is kept in
    QStringView DirFallback; // the folder while that setting is empty; empty: none
    char16_t NameStart;      // the file's name begins with it, either case; 0: any name
    // The file's extension is one of them (with the dot, either case); both empty: any.
    std::array<QStringView, 2> Extensions;
    // A further test, put to the file only when the name passed; null: none.
    bool (*Content)(const QString &path);
    QStringView KeptOnly; // a file of this extension is only kept, without a document
};

static bool infoLetterIsNptiNotice(const QString &path)
{
    return GetHTMLDocType(path) == u"NPTI"_s;
}

// The extension is looked for inside ".JPG.BMP.PCX.PNG.JPEG" as a text, so any piece of it that
// begins with a dot (".JP") passes too.
static bool infoLetterIsPictureName(const QString &path)
{
    const QString extension = FileExtension(path).toUpper();
    return !extension.isEmpty() && u".JPG.BMP.PCX.PNG.JPEG"_s.contains(extension);
}

static bool infoLetterBeginsAsRtf(const QString &path)
{
    return BeginsAsRtf(path);
}

static bool infoLetterOpensAsDbf(const QString &path)
{
    return CanOpenDBFFile(path);
}

// Full entry names, case ignored: tables in a folder of the archive are not the report's.
static bool infoLetterIsRegistrarReport(const QString &path)
{
    QStringList names;
    try {
        if (GetZipFullNames(path, names) != 0)
            return false;
    } catch (const Exception &) {
        return false;
    }
    return names.contains(u"issues.dbf"_s, Qt::CaseInsensitive) &&
           names.contains(u"owners.dbf"_s, Qt::CaseInsensitive);
}

// clang-format off
static constexpr std::array<TInfoLetterRow, 7> kInfoLetterRows{{
    {TInfoLetterKind::NPTI, u"NPTI", u"NPTI_NUM",
     u"Извещений о выплате и перечислении доходов",
     u"InfoLettersDir", {}, u'i', {u".HTM", {}}, &infoLetterIsNptiNotice, {}},
    {TInfoLetterKind::OwnerListRequest, u"OWNREQ", u"OWNER_REQ_NUM",
     u"Запрос на раскрытие списка владельцев ц.б.",
     u"OwnersDir", {}, u'r', {}, &infoLetterBeginsAsRtf, {}},
    {TInfoLetterKind::InfoLetter, u"INFOLET", u"INFO_LT_NUM",
     u"Информационное письмо",
     u"InfoLettersDir", {}, u'i', {u".RTF", u".HTM"}, nullptr, {}},
    {TInfoLetterKind::Uved, u"UVED", u"UVED_NUM",
     u"Уведомление из реестра",
     u"NoticesDir", u"Import/Notices", 0, {}, &infoLetterIsPictureName, {}},
    {TInfoLetterKind::OwnerListNotice, u"OWNERNOT", u"OWNERNOT_NUM",
     u"Уведомление о принятии (непринятии) списка владельцев ценных бумаг",
     u"OwnersDir", {}, u'd', {u".RTF", u".DBF"}, nullptr, u".DBF"},
    {TInfoLetterKind::RPOrdersReestr, u"PRRSTR", u"PRRSTR_NUM",
     u"Реестры поручений по денежным требованиям",
     u"RPOrdersReestrDir", {}, u'g', {}, &infoLetterOpensAsDbf, {}},
    {TInfoLetterKind::RestrReport, u"RESTREP", u"RESTREP_NUM",
     u"Отчет регистратора с информацией о начисленных ценных бумагах",
     {}, {}, u'r', {u".ZIP", {}}, &infoLetterIsRegistrarReport, {}},
}};
// clang-format on

static constexpr bool infoLetterRowsInOrder()
{
    for (std::size_t i = 0; i < kInfoLetterRows.size(); ++i) {
        if (static_cast<std::size_t>(kInfoLetterRows[i].Kind) != i)
            return false;
    }
    return true;
}
static_assert(infoLetterRowsInOrder(), "the rows are indexed by TInfoLetterKind");

TInfoLetterImporter::TInfoLetterImporter(TInfoLetterKind kind)
    : m_row(kInfoLetterRows[static_cast<std::size_t>(kind)])
{
}

bool TInfoLetterImporter::CanImport(const TFileList &files)
{
    if (files.Count() != 1)
        return false;
    const QString &file = files[0];
    if (m_row.NameStart != 0 && !FileNameBeginsWith(file, QChar(m_row.NameStart)))
        return false;
    const auto &extensions = m_row.Extensions;
    if (!extensions[0].isEmpty() &&
        !std::any_of(extensions.begin(), extensions.end(), [&file](QStringView extension) {
            return !extension.isEmpty() && HasFileExtension(file, extension.toString());
        }))
        return false;
    return !m_row.Content || m_row.Content(file);
}

void TInfoLetterImporter::Import(TFileList &files)
{
    if (!m_row.KeptOnly.isEmpty() && HasFileExtension(files[0], m_row.KeptOnly.toString())) {
        // No document, and the journal's file is not taken.
        LogImportLine(Context, u"Файл - %1"_s.arg(QFileInfo(files[0]).fileName()));
        MoveToTargetDir(files);
        return;
    }
    TDocImporter::Import(files);
    MoveToTargetDir(files);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const QString docType = DocType();
    for (int i = 0; i < files.Count(); ++i) {
        const QString number = DocCounters().NextValue(m_row.Counter.toString());
        TTransactionScope transaction;
        // The new row's own id: the highest id of that number could be another session's.
        m_lastDocId = InsertDocument(docType, number, TDocStatus::dsRCVD, today);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   u"values (:doc_id, :file_id, 'DOC_BINARY')"_s,
                   {{u"doc_id"_s, m_lastDocId}, {u"file_id"_s, files.GetFileID(i)}});
        transaction.Commit();
    }
}

QString TInfoLetterImporter::GetTargetDir()
{
    if (m_row.DirSetting.isEmpty())
        return {};
    return TargetDirSetting(m_row.DirSetting.toString(), m_row.DirFallback.toString());
}

QString TInfoLetterImporter::GetCaption()
{
    return m_row.Caption.toString();
}

QString TInfoLetterImporter::DocType() const
{
    return m_row.DocType.toString();
}

} // namespace tarn
