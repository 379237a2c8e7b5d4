// The dealer's report on unpaid amounts, made from a redemption document by the stored
// transform 100 and loaded as a document of its own.

#include "doc_transition_run.h"
#include "document_manager.h"

#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The stored transform that turns a redemption document into the dealer's report.
static constexpr int kDealerReportTransform = 100;
// The main view's tree node of the dealers' reports.
static constexpr int kDealerReportCategory = 82;

void TDocManager::CreateDealerReport(int docId)
{
    ClearLastError();
    const auto &load = m_parts.Formats.LoadDocumentFromXML;
    if (!load)
        throw EInfoException(u"Загрузка документов из XML не подключена в программе."_s);
    if (!userMayActOrSay())
        return;
    // The style sheet and the report live in a private folder, removed in every case.
    QDir().mkpath(ProgramTempDir());
    QTemporaryDir work(QDir(ProgramTempDir()).filePath(u"redrep-XXXXXX"_s));
    if (!work.isValid())
        throw EFileError(u"Не удалось создать папку отчета: %1"_s.arg(work.errorString()));
    const QString xsl = UnpackTransform(kDealerReportTransform, work.path());
    const QString report = work.filePath(u"redrep.xml"_s);
    TransformDocToFile(docId, xsl, report);
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл «%1»: %2"_s.arg(report, file.errorString()));
    const bool hasPayments = file.readAll().contains("<payment>");
    file.close();

    if (!hasPayments) {
        LogMsgBox(u"В данном отчете Дилеру нет данных о невыплатах"_s, nullptr, MB_ICONWARNING);
    } else if (GetDocStatus(docId) != TDocStatus::dsPRCSD ||
               LogYesNoMsg(u"На основе данного документа ранее уже был создан отчет Дилера.\r"
                           "Хотите создать еще один?"_s)) {
        int newDocId = 0;
        {
            TTransactionScope transaction;
            newDocId = load(report, true);
            // Refused only for a report that already stands in editing.
            (void)RunDocTransition(newDocId, TDocTransition::DealerReportCreated);
            ExecSQLFmt(u"update documents set doc_date = :doc_date where doc_id = :doc_id"_s,
                       {{u"doc_date"_s, QDateTime(QDate::currentDate(), QTime(0, 0))},
                        {u"doc_id"_s, newDocId}});
            // Refused only for a document already processed.
            (void)RunDocTransition(docId, TDocTransition::DealerReportMade);
            transaction.Commit();
        }
        if (LogYesNoMsg(u"Отчет дилера о не выплаченных денежных средствах создан,\r"
                        "перейти к его редактированию?"_s))
            ShowCreatedDocument(newDocId, kDealerReportCategory);
        return;
    }
    // Refused only for a document already processed.
    (void)RunDocTransition(docId, TDocTransition::DealerReportMade);
}

} // namespace tarn
