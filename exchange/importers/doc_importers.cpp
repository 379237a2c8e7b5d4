#include "doc_importers.h"

#include "answer_importers.h"
#include "archive_doc_importer.h"
#include "confirmation_importers.h"
#include "info_letter_importers.h"
#include "ol_advise_importer.h"
#include "order_importer.h"
#include "report_importers.h"
#include "rzq_update_importer.h"
#include "tranzit_importer.h"
#include "update_importer.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <documents/codes/doc_codes.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- the catch-all ------------------------------------------------------------------------

bool TUnknDocImporter::CanImport(const TFileList &)
{
    return true;
}

QString TUnknDocImporter::GetTargetDir()
{
    return Context ? Context->UnknownFilesDir() : TargetDirSetting(u"UnknownFilesDir"_s);
}

// A file of a kind no importer knows (a letter in DOCX, ODT, PDF or text, a file of any other
// kind) is taken in as a document of its own: no error of the receive, so its caption is no
// error line, and the protocol says what it became.
QString TUnknDocImporter::GetCaption()
{
    return u"Неизвестный документ"_s;
}

void TUnknDocImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    if (files.IsEmpty())
        return;
    // The action belongs to the file registered below, however many the package has.
    ImpFileId = files.GetImpFileID(0);
    AddAction(u"checktype"_s, false, u"Тип документа не определен"_s);
    const qint64 fileId = files.GetFileID(0);
    const QString name = QFileInfo(files[0]).fileName();
    MoveToTargetDir(files);
    const QString number = DocCounters().NextValue(u"FILES_NUM"_s);
    TTransactionScope transaction;
    const int docId = InsertDocument(TDocType::dtFiles, number, TDocStatus::dsRCVD,
                                     QDateTime::currentDateTime());
    ExecSQLFmt(u"insert into doc_file (doc_id, relation_type, file_id) "
               "values (:doc_id, 'FILES', :file_id)"_s,
               {{u"doc_id"_s, docId}, {u"file_id"_s, fileId}});
    ExecSQLFmt(u"insert into document_file (doc_id, order_desc_id) values (:doc_id, :desc_id)"_s,
               {{u"doc_id"_s, docId}, {u"desc_id"_s, GetActiveOrderDescId(u"EXT_FILE"_s)}});
    // The package as it came is kept by the run's journal; its page offers it ("Пакет с ЭД:"),
    // so no stored body lies where no window reaches it.
    const qint64 packageFileId =
        files.PackageId > 0
            ? GetSQLValueFmt(u"select file_id from imp_packages where package_id = :package"_s,
                             {{u"package"_s, files.PackageId}})
                  .toLongLong()
            : 0;
    if (packageFileId > 0 && packageFileId != fileId)
        ExecSQLFmt(u"insert into file_file (file1_id, file2_id, file_file_rel_type) "
                   "values (:package, :file, 'PED')"_s,
                   {{u"package"_s, packageFileId}, {u"file"_s, fileId}});
    transaction.Commit();
    if (Context) {
        Context->LogLine(u"Файл «%1» сохранен как «Прочий документ» № %2 в разделе «Прочие "
                         "документы»"_s.arg(name, number));
        Context->AddImportedDocId(docId);
    }
}

// ---- the registry -------------------------------------------------------------------------

TDocImporters::TDocImporters()
    : m_unknown(std::make_unique<TUnknDocImporter>())
{}

TDocImporters::~TDocImporters()
{
    while (!m_importers.empty())
        m_importers.pop_back();
}

TDocImporter &TDocImporters::AddImporter(std::unique_ptr<TDocImporter> importer)
{
    Q_ASSERT(importer);
    m_importers.push_back(std::move(importer));
    return *m_importers.back();
}

TDocImporter &TDocImporters::FindImporter(const TFileList &files, TReceiveContext *context)
{
    for (const auto &importer : m_importers) {
        importer->Context = context;
        const auto release = qScopeGuard([&importer] { importer->Context = nullptr; });
        if (importer->CanImport(files))
            return *importer;
    }
    return *m_unknown;
}

TDocImporters &DocImporters()
{
    static TDocImporters importers;
    return importers;
}

void RegisterDocImporters(TDocImporters &importers)
{
    // One row per importer, in the order they are asked; a number this program has no importer
    // for is a comment row. Overlaps are settled by this order: a corporate-action notice
    // is a report package too (2 before 3); an ".HTM" letter of kind NPTI goes to 8, not 10;
    // the RZQ update, a transit package and an archive delivery all carry a WINF.XML (1, 13, 16).
    RegisterRZQUpdateImporter(importers); // 1
    importers.AddImporter(std::make_unique<TOLAdviseImporter>()); // 2
    importers.AddImporter(std::make_unique<TReportImporter>()); // 3
    importers.AddImporter(std::make_unique<TOrderImporter>()); // 4
    importers.AddImporter(std::make_unique<TUpdateImporter>()); // 5
    importers.AddImporter(std::make_unique<TConfirmationImporter>()); // 6
    importers.AddImporter(std::make_unique<THTMConfirmationImporter>()); // 7
    const auto letter = [](TInfoLetterKind kind) {
        return std::make_unique<TInfoLetterImporter>(kind);
    };
    importers.AddImporter(letter(TInfoLetterKind::NPTI)); // 8
    importers.AddImporter(letter(TInfoLetterKind::OwnerListRequest)); // 9
    importers.AddImporter(letter(TInfoLetterKind::InfoLetter)); // 10
    importers.AddImporter(letter(TInfoLetterKind::Uved)); // 11
    importers.AddImporter(letter(TInfoLetterKind::OwnerListNotice)); // 12
    importers.AddImporter(std::make_unique<TTranzitImporter>()); // 13
    importers.AddImporter(std::make_unique<TBadOrderNoticeImporter>()); // 14
    importers.AddImporter(letter(TInfoLetterKind::RPOrdersReestr)); // 15
    importers.AddImporter(std::make_unique<TArchiveDocImporter>()); // 16
    importers.AddImporter(std::make_unique<TRequestImporter>()); // 17
    importers.AddImporter(std::make_unique<TReestrReportImporter>()); // 18
    importers.AddImporter(std::make_unique<TAsAdviceImporter>()); // 19
    Q_UNUSED(importers);
}

// ---- shared by the order and report importers ---------------------------------------------

int GetAgreementDocId(int orderDocId)
{
    const QString value = GetCachedSQLValue(
        u"select distinct d.doc1_id from doc_doc d where d.doc2_id = :doc_id "
        "and d.relation_type = 'AGR_ORD'"_s,
        {{u"doc_id"_s, orderDocId}});
    bool ok = false;
    const int id = value.toInt(&ok);
    return ok && id > 0 ? id : -1;
}

void RaiseAgreementStatus(int agreementDocId, bool success, bool inProgress)
{
    if (agreementDocId == -1)
        return;
    // Each row starts only from the statuses declared before its target: a refusal is an
    // agreement already as far or further, which a later answer never lowers.
    (void)RunDocTransition(agreementDocId, !success     ? TDocTransition::AgreementRefused
                                           : inProgress ? TDocTransition::AgreementInProgress
                                                        : TDocTransition::AgreementFinished);
}

} // namespace tarn
