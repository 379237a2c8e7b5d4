#include "document_manager.h"

#include "doc_manager_texts.h"
#include "doc_transition_run.h"
#include "doc_widgets.h"
#include "report_package.h"

#include <documents/codes/doc_types_ext.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/stored_templates.h>
#include <documents/manager/stored_statement.h>
#include <documents/services/flasher_services.h>
#include <documents/services/preview_services.h>
#include <documents/services/progress_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString printingSetting(const QString &name)
{
    const TTARNParamStore *settings = SettingsStore();
    return settings ? settings->GetStr(name) : QString();
}

// Without the presenter's report windows printing refuses and changes nothing.
static void printingRequire(bool installed)
{
    if (!installed)
        throw EInfoException(u"Печать невозможна: в программе не подключено окно просмотра и "
                             u"печати отчетов."_s);
}

// The report_templates folder, made (and stored in the setting when it was empty).
static QString printFormsFolder()
{
    QString folder = printingSetting(u"report_templates"_s);
    if (folder.isEmpty()) {
        folder = QDir(ProgramDir()).filePath(u"Reports"_s);
        if (TTARNParamStore *settings = SettingsStore())
            settings->SetStr(u"report_templates"_s, folder);
    }
    if (!QDir().mkpath(folder))
        throw EFileError(u"Не удалось создать папку печатных форм «%1»."_s.arg(folder));
    return folder;
}

bool TDocManager::PrintDocument(int docId, bool preview, bool mayArchive)
{
    ClearLastError();
    if (!userMayActOrSay())
        return true;
    bool openedFile = false;
    switch (GetDocType(docId)) {
    case TDocType::dtOrder:
    case TDocType::dtPattern:
        PrintOrderForm(docId, preview);
        return true;
    case TDocType::dtReport:
    case TDocType::dtOLAdvice:
        OpenReport(docId, preview, false, nullptr);
        openedFile = true;
        break;
    case TDocType::dtTranzit:
        // The printed-as-XML transit types go through their print view, when it is there.
        if (IsXMLViewOrderType(GetOrderTypeId(docId))) {
            if (const auto &showXml = m_parts.Presenter.ShowXMLDocument) {
                showXml(docId, preview);
                return true;
            }
            LogMsgBox(u"Этот тип документов пока не поддерживает печать ;("_s, nullptr,
                      MB_ICONWARNING);
            return true;
        }
        PrintOrderForm(docId, preview);
        return true;
    case TDocType::dtInfoLet:
    case TDocType::dtOwnReq:
    case TDocType::dtNPTI:
    case TDocType::dtOwnerNot:
        OpenFileDocument(docId, preview, nullptr);
        openedFile = true;
        break;
    case TDocType::dtFiles:
        OpenFileWithShell(docId);
        return true;
    case TDocType::dtUved:
        return true;
    default:
        LogMsgBox(u"Этот тип документов пока не поддерживает печать ;("_s, nullptr,
                  MB_ICONWARNING);
        return true;
    }
    const TTARNParamStore *settings = SettingsStore();
    if (openedFile && mayArchive && settings && settings->GetBool(u"AutoMoveProcessedToArchive"_s))
        ArchiveDocument(docId, true);
    return true;
}

void TDocManager::PrintDocs(const TDocIdList &ids)
{
    // Asked once for the selection: one refusal, not one for each document.
    if (ids.isEmpty() || !userMayActOrSay() || !ConfirmForSelection(ids, u"Распечатать"_s))
        return;
    const TFlasherServices &flasher = FlasherServices();
    const qsizetype count = ids.size();
    for (qsizetype i = 0; i < count; ++i) {
        try {
            if (count > 1)
                ShowProgressWindow(int(std::ceil(double(i) / double(count) * 100)),
                                   u"Печать документа %1 из %2"_s.arg(i + 1).arg(count));
            const auto hide = qScopeGuard([] { HideProgressWindow(); });
            PrintDocument(ids[i], false, false);
        } catch (const Exception &error) {
            if (flasher.StartAppFlasher)
                flasher.StartAppFlasher(false);
            const auto stop = qScopeGuard([&flasher] {
                if (flasher.StopAppFlasher)
                    flasher.StopAppFlasher();
            });
            if (i == count - 1)
                throw;
            if (LogMsgBox(u"Ошибка при печати документа\r"_s + error.Message() +
                              u"\rПродолжить печать остальных документов?"_s,
                          nullptr, MB_YESNO | MB_ICONWARNING) != IDYES)
                return;
        }
    }
    const TTARNParamStore *settings = SettingsStore();
    if (settings && settings->GetBool(u"AutoMoveProcessedToArchive"_s) &&
        GetDocType(ids.first()) == TDocType::dtReport)
        MoveToArchive(ids);
}

QString TDocManager::GetOrderFormTitle(int docId)
{
    return GetDocTypeExt(u"ORDER"_s, GetOrderTypeId(docId)) == TDocTypeExt::dteDirection
               ? u"Распоряжение по сбору списка"_s
               : u"Поручение депо"_s;
}

// The DBF number formats of the print tables' money and rate fields: width * 256 + decimals.
static const std::pair<QString, int> kOrderFormNumberFormats[] = {
    {u"pay_sum"_s, 18 * 256 + 2}, {u"sum_credit"_s, 18 * 256 + 2}, {u"rate_credi"_s, 18 * 256 + 3}};
static_assert(18 * 256 + 2 == 4610 && 18 * 256 + 3 == 4611);

// The order's body row as the print form shows it, one line per filled field: the field's
// caption for the descriptor's body table (print_field_captions, in its order), a field
// without one under its own name after them; a field captioned null is left out. Dates show
// as dates. The template reads these lines ("fields.dbf": caption, value), never the body
// table's column names.
static void writeOrderFormFields(int docId, const QString &folder)
{
    const QString bodyTable =
        GetSQLValueFmt(u"select od.body_table from orders o inner join order_descriptors od "
                       "on od.order_desc_id = o.order_desc_id where o.doc_id = :doc_id"_s,
                       {{u"doc_id"_s, docId}})
            .toString();
    if (!IsPlainSqlIdentifier(bodyTable))
        return;
    QList<std::pair<QString, QString>> captions;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select field_name, caption from print_field_captions "
                                     "where body_table = :body_table order by num"_s,
                                     {{u"body_table"_s, bodyTable}});
        for (query.First(); !query.Eof(); query.Next())
            captions << std::pair(query.GetStr(u"field_name"_s).toLower(),
                                  query.GetStr(u"caption"_s));
    }
    TQuerySlot slot;
    TQVTQuery &body = slot.Open(u"select * from "_s + bodyTable + u" where doc_id = :doc_id"_s,
                                {{u"doc_id"_s, docId}});
    TMemoryDataSet lines;
    lines.AddField(u"caption"_s, TFieldType::String, 200);
    lines.AddField(u"value"_s, TFieldType::String, 254);
    lines.Open();
    const auto shown = [&body](const QString &name) -> QString {
        const TField *field = body.FindField(name);
        if (!field || body.IsEmpty())
            return {};
        const QVariant value = body.GetValue(name);
        if (value.isNull())
            return {};
        if (field->DataType() == TFieldType::Date || field->DataType() == TFieldType::DateTime)
            return field->AsDateTime().toString(u"dd.MM.yyyy"_s);
        return value.toString().trimmed();
    };
    QStringList done{u"doc_id"_s};
    for (const auto &[name, caption] : captions) {
        done << name;
        const QString text = caption.isEmpty() ? QString() : shown(name);
        if (!text.isEmpty())
            lines.AppendRecord({caption, text.left(254)});
    }
    for (int i = 0; i < body.FieldCount(); ++i) {
        const QString name = body.Field(i)->FieldName().toLower();
        if (done.contains(name))
            continue;
        const QString text = shown(name);
        if (!text.isEmpty())
            lines.AppendRecord({name, text.left(254)});
    }
    ExportDataSetToDBF(lines, QDir(folder).filePath(u"fields.dbf"_s), true, true, true);
}

// The statements are stored data: they take the document's id and the signer as bound values
// (":doc_id", ":signer_fio", ":signer_pos"), so a quote in a name stays a quote.
void TDocManager::WriteOrderFormTables(int docId, const QString &folder)
{
    const QString dataTable = GetDocDataTable(docId);
    if (!IsPlainSqlIdentifier(dataTable))
        throw Exception(u"Не определена таблица данных документа %1."_s.arg(docId));
    QList<std::pair<QString, QString>> statements;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select s.sql_str, s.description as file_name from ("_s + dataTable +
                u" o inner join sql_descriptors sd on o.order_desc_id = sd.order_desc_id) "
                "inner join sqls s on sd.sql_id = s.sql_id where o.doc_id = :doc_id and "
                "sd.sql_type = 'RPT' order by sd.num"_s,
            {{u"doc_id"_s, docId}});
        for (query.First(); !query.Eof(); query.Next())
            statements << std::pair(query.GetStr(u"sql_str"_s), query.GetStr(u"file_name"_s));
    }
    const QVariantMap values{{u"doc_id"_s, docId},
                             {u"signer_fio"_s, printingSetting(u"SIGNER_FIO"_s)},
                             {u"signer_pos"_s, printingSetting(u"SIGNER_POS"_s)}};
    for (const auto &[sql, fileName] : statements) {
        QVariantMap args;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (sql.contains(u':' + it.key()))
                args.insert(it.key(), it.value());
        }
        // Only a plain name: the stored description never leads out of the folder.
        const QString name = QFileInfo(fileName).fileName().isEmpty()
                                 ? u"order.dbf"_s
                                 : QFileInfo(fileName).fileName();
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(sql, args);
        // The money and the rate keep their kopecks and thousandths in the table: a decimal
        // column is otherwise written with no decimals. Every table gets them, as the body
        // rows carry these fields, not the header. The pooled query's fields are given back
        // untagged.
        QList<TField *> tagged;
        const auto untag = qScopeGuard([&tagged] {
            for (TField *field : tagged)
                field->Tag = 0;
        });
        for (const auto &[fieldName, tag] : kOrderFormNumberFormats) {
            if (TField *field = query.FindField(fieldName)) {
                field->Tag = tag;
                tagged << field;
            }
        }
        ExportDataSetToDBF(query, QDir(folder).filePath(name), true, true, true);
    }
    writeOrderFormFields(docId, folder);
}

// The report is made in a private folder inside report_templates: the user's own files there
// are never touched, and two printings never share their tables.
void TDocManager::PrintOrderForm(int docId, bool preview)
{
    if (!SaveOpenEditor(false))
        return;
    const TDocPresenter &presenter = m_parts.Presenter;
    printingRequire(preview ? bool(presenter.PreviewReport) : bool(presenter.PrintReport));
    QTemporaryDir work(QDir(printFormsFolder()).filePath(u"print-XXXXXX"_s));
    if (!work.isValid())
        throw EFileError(u"Не удалось создать папку печатной формы: %1"_s.arg(work.errorString()));
    WriteOrderFormTables(docId, work.path());
    const QString report = work.filePath(u"report.rpt"_s);
    SaveDocPrintTemplate(docId, report, QString());
    const QString title = GetOrderFormTitle(docId);
    if (preview) {
        presenter.PreviewReport(report, title, QString::fromUtf16(kReportExportWarning));
    } else {
        presenter.PrintReport(report, title);
    }
}

// The received report forms that have a view of their own: the view's kind for
// ShowReportView, kReportViewIS4A1 for the trust managers' holdings, -1 for every other form.
static constexpr int kReportViewIS4A1 = 3;

static int reportViewKind(const QString &outForm)
{
    static const QStringList forms{u"IS401"_s, u"IS411"_s, u"MS140"_s, u"IS4A1"_s};
    return int(forms.indexOf(outForm.trimmed()));
}

void TDocManager::OpenReport(int docId, bool preview, bool byForm, QWidget *control)
{
    const TDocPresenter &presenter = m_parts.Presenter;
    // The list's preview pane stays empty without the embedded preview rather than refusing
    // at every row. The pane is the document widgets' (below the shell), made through the hook.
    if (preview && control && !PreviewPaneServices().CreateReportPreview)
        return;
    qint64 fileId = 0;
    QString outForm;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select df.file_id, r.out_form from reports r inner join doc_file df "
            "on r.doc_id = df.doc_id where r.doc_id = :doc_id and df.relation_type = 'REPORT'"_s,
            {{u"doc_id"_s, docId}});
        if (query.IsEmpty())
            throw Exception(u"Не найден файл отчета документа %1."_s.arg(docId));
        fileId = query.GetInt(u"file_id"_s);
        outForm = query.GetStr(u"out_form"_s).trimmed();
    }
    const int viewKind = byForm ? reportViewKind(outForm) : -1;
    // Refused before anything is unpacked or marked: the user learns which window is missing.
    if (viewKind >= 0) {
        const bool installed = viewKind == kReportViewIS4A1 ? bool(presenter.ShowReportViewIS4A1)
                                                            : bool(presenter.ShowReportView);
        if (!installed)
            throw EInfoException(u"Просмотр отчета невозможен: в программе не подключено окно "
                                 u"просмотра отчета «%1»."_s.arg(outForm));
    } else if (!control) {
        printingRequire(preview ? bool(presenter.PreviewReport) : bool(presenter.PrintReport));
    }
    // The package is unpacked into a private folder that goes with what is shown of it.
    const TDocFileFetch unpack = [fileId](const QString &folder,
                                          const std::function<bool()> &cancelled) {
        const QString unpacked = QDir(folder).filePath(u"report"_s);
        UnpackStoredReport(fileId, folder, unpacked, cancelled);
        return unpacked;
    };
    const auto show = [&](const QString &unpacked) {
        if (viewKind == kReportViewIS4A1) {
            presenter.ShowReportViewIS4A1(docId, unpacked);
        } else if (viewKind >= 0) {
            presenter.ShowReportView(docId, unpacked, viewKind);
        } else {
            // Without its layout the package's tables are still the report, titled by its form.
            const QString reportFile = ReportLayoutFile(unpacked);
            const QString title = ReceivedReportTitle(unpacked, outForm);
            const QString warning = QString::fromUtf16(kReportExportWarning);
            if (!preview)
                presenter.PrintReport(reportFile, title);
            else if (control)
                DocWidgets().EmbedReportPreview(*control, reportFile, title, warning);
            else
                presenter.PreviewReport(reportFile, title, warning);
        }
    };
    if (control) {
        // The quick view follows the current row: a package larger than a letter is named
        // there and opened behind the viewer's box on the clerk's click.
        if (!QuickViewTakesBody(fileId)) {
            DocWidgets().EmbedBodyOffer(*control, GetStoredFileName(fileId),
                                        [this, docId] { OpenReport(docId, true, false, nullptr); });
            return;
        }
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        QDir().mkpath(ProgramTempDir());
        QTemporaryDir work(QDir(ProgramTempDir()).filePath(u"report-XXXXXX"_s));
        if (!work.isValid())
            throw EFileError(u"Не удалось создать папку отчета: %1"_s.arg(work.errorString()));
        show(unpack(work.path(), {}));
    } else {
        const auto &openFetched = presenter.OpenFetched;
        if (!openFetched)
            throw EInfoException(u"Просмотр отчета невозможен: в программе не подключено окно "
                                 u"подготовки документа к просмотру."_s);
        // "Отмена" while it is taken out shows nothing and marks nothing.
        if (!openFetched(unpack, show))
            return;
    }
    MarkShownProcessed(docId);
    SetDocRead(docId, true);
}

} // namespace tarn
