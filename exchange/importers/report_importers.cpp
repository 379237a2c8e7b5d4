/*
 * Files depository report archives as report documents and then acts on them by their form.
 * ImportArchive takes one archive through unpacking, reading the header table, inserting the
 * document and its report row, handling it as a document list or as an answer to an order, and
 * running the steps registered for its form. The header, the new document's id and the unpack
 * folder are members that carry the current archive between these steps, so the steps depend on
 * that order. Form steps are plugged in through static registries shared by all importers. The
 * registrar's report at the end leaves the filing to another importer and adds a row of its own.
 */
#include "report_importers.h"

#include "doc_importers.h"
#include "importer_log.h"
#include "info_letter_importers.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/package_processor.h>
#include <exchange/incoming/receive_context.h>

#include <documents/codes/doc_codes.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/report_package.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- the header ---------------------------------------------------------------------------

std::optional<QDateTime> TReportHeader::ReportTime() const
{
    // The time is read by position, so "10:30:05" gives 10, 30 and 5, and a text shorter than
    // eight characters gives no moment at all. The characters between the numbers are not
    // examined.
    if (!RegDate.isValid() || RegTimeText.size() < 8)
        return std::nullopt;
    bool okH = false;
    bool okM = false;
    bool okS = false;
    const int hours = RegTimeText.mid(0, 2).toInt(&okH);
    const int minutes = RegTimeText.mid(3, 2).toInt(&okM);
    const int seconds = RegTimeText.mid(6, 2).toInt(&okS);
    const QTime time(hours, minutes, seconds);
    // toInt returns 0 on failure, which would pass as a valid hour, minute or second, so the flags
    // are checked as well as the time.
    if (!okH || !okM || !okS || !time.isValid())
        return std::nullopt;
    return QDateTime(RegDate, time);
}

TReportHeader ReadReportHeader(const QString &headerFile)
{
    const auto table = OpenDBFFile(headerFile, TDbfCodePage::Windows1251);
    if (!table)
        throw EDbfError(u"Не удалось открыть заголовок отчета «%1»"_s.arg(headerFile));
    table->First();
    if (table->Eof())
        throw EDbfError(u"Заголовок отчета «%1» пуст"_s.arg(headerFile));
    const auto text = [&table](const QString &name) {
        // A missing column and a null value look alike to the caller: empty text here, an invalid
        // date in the function below. Later code tests for these instead of expecting exceptions.
        const TField *field = table->FindField(name);
        return field && !field->IsNull() ? field->AsString().trimmed() : QString();
    };
    const auto date = [&table](const QString &name) {
        const TField *field = table->FindField(name);
        return field && !field->IsNull() ? field->AsDateTime().date() : QDate();
    };
    TReportHeader header;
    header.OutForm = text(u"out_form"_s);
    header.InstructionType = text(u"instruct_t"_s);
    // A number the depository never writes otherwise: anything else is no report of ours.
    const QString reportId = text(u"report_id"_s);
    // An empty or absent report_id fails the conversion too, so no header gets through without a
    // number.
    bool ok = false;
    header.ReportId = reportId.toLongLong(&ok);
    if (!ok)
        throw EConvertError(u"Номер отчета «%1» не является целым числом"_s.arg(reportId));
    header.RegNo = text(u"reg_no"_s);
    header.RegDate = date(u"reg_date"_s);
    header.RegTimeText = text(u"treg_date"_s);
    header.MakerCode = text(u"maker_code"_s);
    header.RecivCode = text(u"reciv_code"_s);
    header.PersonCode = text(u"person_cod"_s);
    header.InRegNo = text(u"in_reg_no"_s);
    header.InRegDate = date(u"in_reg_dat"_s);
    header.ReplToNo = text(u"repl_to_no"_s);
    header.ReplToDate = date(u"repl_to_da"_s);
    header.OrderTypeId = text(u"ord_type_i"_s);
    header.OrderTypeName = text(u"ord_type_n"_s);
    return header;
}

// ---- the report importer ------------------------------------------------------------------

static std::map<QString, TReportImporter::TFormStep> &reportFormSteps()
{
    // Listing a form with an empty step is not the same as leaving it out: RunFormSteps logs that
    // the data of a listed form was not loaded, but passes over an unlisted one silently. Being a
    // local static, the map is built on first use, so a step may be registered at any point of the
    // program's start.
    static std::map<QString, TReportImporter::TFormStep> steps{
        {u"GS062"_s, {}}, {u"GS070"_s, {}}, {u"GS610"_s, {}}, {u"IS062"_s, {}}};
    return steps;
}

static TReportImporter::TFormStep &reportLoadXmlRegister()
{
    static TReportImporter::TFormStep step;
    return step;
}

// The forms whose archives carry an XML owner register, compared exactly.
static bool reportCarriesXmlRegister(const QString &outForm)
{
    return outForm == u"GS062"_s || outForm == u"IS062"_s || outForm == u"GS070"_s;
}

void TReportImporter::SetFormStep(const QString &outForm, TFormStep step)
{
    // Replaces the step already held for the form, or adds a form that was not listed.
    reportFormSteps()[outForm] = std::move(step);
}

TReportImporter::TFormStep TReportImporter::FormStep(const QString &outForm)
{
    // Searched with find, because operator[] would add an empty step and so turn an unknown form
    // into a listed one.
    const auto &steps = reportFormSteps();
    const auto found = steps.find(outForm);
    return found == steps.end() ? TFormStep{} : found->second;
}

void TReportImporter::SetLoadXmlRegister(TFormStep step)
{
    reportLoadXmlRegister() = std::move(step);
}

TReportImporter::TReportImporter() = default;
TReportImporter::~TReportImporter() = default;

bool TReportImporter::readZipNames(const QString &zipName)
{
    // IsEDList judges by these names, so those of the previous archive must not linger when this
    // one cannot be read.
    m_zipNames.clear();
    try {
        if (GetZipFullNames(zipName, m_zipNames) != 0)
            return false;
    } catch (const Exception &) {
        return false;
    }
    // The whole entry name is compared, without regard to case, so a header table lying in a
    // subfolder of the archive does not count.
    return m_zipNames.contains(u"reporth.dbf"_s, Qt::CaseInsensitive);
}

bool TReportImporter::CanImport(const TFileList &files)
{
    if (files.IsEmpty())
        return false;
    // One archive without a header table turns down the whole list. After the loop m_zipNames
    // holds the names of the last archive.
    for (int i = 0; i < files.Count(); ++i) {
        if (!readZipNames(files[i]))
            return false;
    }
    return true;
}

QString TReportImporter::GetCaption()
{
    // The general caption applies until ImportArchive recognises a document list, and again for a
    // following archive that is not one.
    return m_caption.isEmpty() ? u"Отчет об исполнении поручения депо"_s : m_caption;
}

bool TReportImporter::IsEDList() const
{
    return IsEDListPackage(m_zipNames);
}

QString TReportImporter::UnzipDir() const
{
    return m_unzipDir ? m_unzipDir->path() + u'/' : QString();
}

QString TReportImporter::ExtractedFile(const QString &name) const
{
    if (!m_unzipDir)
        return {};
    // The archive may spell its names in any case while the file system may tell cases apart, so
    // the folder is listed and compared. Only files at its top level are seen; an empty result
    // means there is no such file.
    for (const QString &entry : QDir(m_unzipDir->path()).entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return m_unzipDir->path() + u'/' + entry;
    }
    return {};
}

void TReportImporter::Import(TFileList &files)
{
    // An exception from one archive leaves the loop, so the archives after it are not attempted.
    for (int i = 0; i < files.Count(); ++i)
        ImportArchive(files, i);
}

void TReportImporter::ImportArchive(TFileList &files, int index)
{
    const QString zipName = files[index];
    ImpFileId = files.GetImpFileID(index);
    // CanImport read the last archive of the list; this one's names are read again.
    readZipNames(zipName);
    // Must follow the reading of the names, on which IsEDList depends, and precede the log line
    // that prints the caption.
    m_caption = IsEDList() ? u"Опись электронных документов"_s : QString();
    LogImportLine(Context, u"Файл - %1"_s.arg(QFileInfo(zipName).fileName()));
    LogImportLine(Context, GetCaption());

    // Set up before unpacking, so the folder is removed even when the unpacking itself or a later
    // step throws.
    const auto cleanUp = qScopeGuard([this] { DropUnpacked(); });
    UnpackArchive(zipName);
    // Read before anything is stored: an unreadable header throws while the database has no trace
    // of the report yet.
    m_header = ReadReportHeader(ExtractedFile(u"reporth.dbf"_s));
    // These three are visible to the form steps; without the reset a step would see what the
    // previous archive of the list left in them.
    Reference.clear();
    CorpActionId = -1;
    Standing = 2;

    // Sets m_newDocId, which the calls below use as their key.
    FileReport(files.GetFileID(index));
    if (IsEDList())
        ImportEDList();
    else
        ImportOrderAnswer();
    RunFormSteps();
    // Reported last, so a document whose steps threw is not announced as imported.
    if (Context)
        Context->AddImportedDocId(m_newDocId);
}

void TReportImporter::UnpackArchive(const QString &zipName)
{
    // A folder of its own inside the package's folder: entries never meet another archive's,
    // and the folder goes whole when the archive is done, whatever happened.
    m_unzipDir = std::make_unique<QTemporaryDir>(QFileInfo(zipName).absolutePath() +
                                                 u"/report-XXXXXX"_s);
    if (!m_unzipDir->isValid())
        throw EFileError(u"Не удалось создать папку для распаковки отчета «%1»"_s.arg(zipName));
    // Bounded in bytes and in number of files, because a small archive can unpack to many times
    // its own size.
    if (UnzipAllLimited(zipName, UnzipDir(), {},
                        TUnzipLimits{MaxUnpackedBytes(), MaxUnpackedFiles()}) != 0)
        throw EZipError(u"Архив отчета «%1» поврежден"_s.arg(QFileInfo(zipName).fileName()));
}

void TReportImporter::DropUnpacked()
{
    // Destroying the QTemporaryDir deletes the folder with its contents; from then on
    // ExtractedFile finds nothing.
    m_unzipDir.reset();
}

// The caller can tell two cases apart: null when the archive has no such table, an exception when
// the table is there but cannot be opened. A returned table stands on its first row.
std::unique_ptr<TDbfDataSet> TReportImporter::OpenExtractedDbf(const QString &dbfName) const
{
    const QString file = ExtractedFile(dbfName);
    if (file.isEmpty())
        return nullptr;
    auto table = OpenDBFFile(file, TDbfCodePage::Windows1251);
    if (!table)
        throw EDbfError(u"Не удалось открыть таблицу «%1» отчета"_s.arg(dbfName));
    table->First();
    return table;
}

void TReportImporter::FileReport(qint64 fileId)
{
    // The archiving of earlier copies, the new document, its file link and its report row are
    // committed together at the end.
    TTransactionScope transaction;
    // An earlier delivery of the same report stays, archived.
    TQuerySlot earlier;
    // The same report means equal number, maker, person and recipient. The search runs before the
    // insert below, so it cannot find and archive the new document itself.
    earlier.Open(u"select doc_id from reports where report_id = :report_id and "
                 u"maker_code = :maker_code and person_code = :person_code and "
                 u"reciv_code = :reciv_code"_s,
                 {{u"report_id"_s, m_header.ReportId},
                  {u"maker_code"_s, m_header.MakerCode},
                  {u"person_code"_s, m_header.PersonCode},
                  {u"reciv_code"_s, m_header.RecivCode}});
    // The ids are gathered first, so no status is changed while the query is still being walked.
    QList<int> archived;
    for (; !earlier->Eof(); earlier->Next())
        archived << earlier->FieldByName(u"doc_id"_s).AsInteger();
    for (const int docId : std::as_const(archived))
        SetDocKeepStatus(docId, TDocKeepStatus::dksArchive);
    AddAction(u"imp_report"_s, true, {});

    // Without a readable time the report is dated at midnight: 14 May 2008 with an empty time text
    // becomes 2008-05-14 00:00.
    const QDateTime reportTime =
        m_header.ReportTime().value_or(QDateTime(m_header.RegDate, QTime(0, 0)));
    // The new row's own id: the highest id could be another session's.
    m_newDocId = InsertDocument(TDocType::dtReport, m_header.RegNo, TDocStatus::dsRCVD,
                                reportTime);
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               u"values (:doc_id, :file_id, 'REPORT')"_s,
               {{u"doc_id"_s, m_newDocId}, {u"file_id"_s, fileId}});
    // An invalid date is stored as NULL.
    const auto dateOrNull = [](const QDate &date) {
        return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
    };
    // The order is not known yet and is filled in by ImportOrderAnswer. Two numbers of the order
    // are kept apart: InRegNo goes to order_reg_no_sgd, ReplToNo to order_reg_no.
    ExecSQLFmt(u"insert into reports (doc_id, report_id, order_doc_id, out_form, maker_code, "
               u"reciv_code, person_code, order_reg_no_sgd, order_reg_date_sgd, order_reg_no, "
               u"order_t_id, order_t_n) values (:doc_id, :report_id, null, :out_form, "
               u":maker_code, :reciv_code, :person_code, :order_reg_no_sgd, "
               u":order_reg_date_sgd, :order_reg_no, :order_t_id, :order_t_n)"_s,
               {{u"doc_id"_s, m_newDocId},
                {u"report_id"_s, m_header.ReportId},
                {u"out_form"_s, m_header.OutForm},
                {u"maker_code"_s, m_header.MakerCode},
                {u"reciv_code"_s, m_header.RecivCode},
                {u"person_code"_s, m_header.PersonCode},
                {u"order_reg_no_sgd"_s, m_header.InRegNo},
                {u"order_reg_date_sgd"_s, dateOrNull(m_header.InRegDate)},
                {u"order_reg_no"_s, m_header.ReplToNo},
                {u"order_t_id"_s, m_header.OrderTypeId},
                {u"order_t_n"_s, m_header.OrderTypeName}});
    transaction.Commit();
}

// A date word cut at "," "-" "." "/" into day, month, year; a time word also at ":".
static std::optional<QDateTime> reportPeriodPoint(const QStringList &words, int dateWord)
{
    // A point takes two neighbouring words, so with dateWord 3 the text must have at least five.
    if (words.size() <= dateWord + 1)
        return std::nullopt;
    const QStringList date = words[dateWord].split(QRegularExpression(u"[,\\-./]"_s));
    const QStringList time = words[dateWord + 1].split(QRegularExpression(u"[,\\-./:]"_s));
    // "14.05.2008 10:30:00" gives three parts on each side; a time without seconds gives two and
    // the point is unknown.
    if (date.size() != 3 || time.size() != 3)
        return std::nullopt;
    bool ok[6] = {};
    // The date is written day first, so its parts go in reverse: "14.05.2008" becomes QDate(2008,
    // 5, 14).
    const QDate day(date[2].toInt(&ok[0]), date[1].toInt(&ok[1]), date[0].toInt(&ok[2]));
    const QTime at(time[0].toInt(&ok[3]), time[1].toInt(&ok[4]), time[2].toInt(&ok[5]));
    for (const bool each : ok) {
        if (!each)
            return std::nullopt;
    }
    if (!day.isValid() || !at.isValid())
        return std::nullopt;
    return QDateTime(day, at);
}

void TReportImporter::ReadReportPeriod(std::optional<QDateTime> &start,
                                       std::optional<QDateTime> &end) const
{
    // Cleared first, so each early return and a caught exception leave no value from the caller
    // behind.
    start.reset();
    end.reset();
    try {
        const auto table = OpenDBFFile(ExtractedFile(u"ReportP.dbf"_s), TDbfCodePage::Windows1251);
        if (!table)
            return;
        table->First();
        const TField *field = table->FindField(u"PeriodStr"_s);
        if (table->Eof() || !field)
            return;
        // Repeated blanks yield no empty words, otherwise they would shift the positions counted
        // below.
        const QStringList words = field->AsString().split(u' ', Qt::SkipEmptyParts);
        // Words are counted from 1: the start at 4 and 5, the end at 7 and 8.
        start = reportPeriodPoint(words, 3);
        // The two points are read independently: a text of only five words gives a start and no
        // end.
        end = reportPeriodPoint(words, 6);
    } catch (const Exception &) {
        // An unreadable period is simply not known.
    }
}

QString TReportImporter::ReadReportMessages() const
{
    QStringList parts;
    try {
        const auto table = OpenDBFFile(ExtractedFile(u"messages.dbf"_s), TDbfCodePage::Windows1251);
        if (!table)
            return {};
        const TField *field = table->FindField(u"message"_s);
        if (!field)
            return {};
        for (table->First(); !table->Eof(); table->Next())
            parts << field->AsString();
    } catch (const Exception &) {
        // A failure in the middle drops the messages already gathered; a partial text is not
        // returned.
        return {};
    }
    // Trimmed before it is cut to 255 characters, so messages made only of blanks come out empty
    // and the caller adds no note.
    return parts.join(u' ').trimmed().left(255);
}

void TReportImporter::ImportEDList()
{
    // An unreadable period does not stop the filing: the row is still written, with NULL in place
    // of the unknown bounds.
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    ReadReportPeriod(start, end);
    TTransactionScope transaction;
    // Makes sure there is a row for the update that follows, without adding a second one for the
    // same document.
    if (GetSQLValueFmt(u"select count(*) from ed_lists where doc_id = :doc_id"_s,
                       {{u"doc_id"_s, m_newDocId}})
            .toInt() == 0)
        ExecSQLFmt(u"insert into ed_lists (doc_id) values (:doc_id)"_s,
                   {{u"doc_id"_s, m_newDocId}});
    ExecSQLFmt(u"update ed_lists set period_start = :start, period_end = :end "
               u"where doc_id = :doc_id"_s,
               {{u"start"_s, start ? QVariant(*start) : QVariant()},
                {u"end"_s, end ? QVariant(*end) : QVariant()},
                {u"doc_id"_s, m_newDocId}});
    transaction.Commit();
}

int TReportImporter::FindReportOrder() const
{
    static const QStringList depositoryCodes{u"QVT000000000"_s, u"QVT000CLI000"_s};
    // Either of the depository's codes stands for both; any other maker only for itself.
    const QStringList makers = depositoryCodes.contains(m_header.MakerCode)
                                   ? depositoryCodes
                                   : QStringList{m_header.MakerCode};
    // The list has one or two codes, and its first and last cover both cases. A single maker is
    // bound twice, so the same condition with two parameters serves either way.
    const QVariantMap makerBinds{{u"maker1"_s, makers.first()}, {u"maker2"_s, makers.last()}};
    const QString makerCondition = u" in (:maker1, :maker2)"_s;
    // The depository's own registration number is tried first, as it is matched with the maker
    // alone. If it finds nothing, the search goes on below.
    if (!m_header.InRegNo.isEmpty()) {
        QVariantMap binds = makerBinds;
        binds.insert(u"reg_n"_s, m_header.InRegNo);
        TQuerySlot slot;
        TQVTQuery &query =
            slot.Open(u"select doc_id from orders where reg_n = :reg_n and deposit_c"_s +
                          makerCondition,
                      binds);
        if (!query.Eof())
            return query.FieldByName(u"doc_id"_s).AsInteger();
    }
    if (!m_header.ReplToDate.isValid())
        return -1;
    QVariantMap binds = makerBinds;
    // The second way goes by what the initiator gave the order: its number and creation date,
    // together with the person code and the order type. All of them must agree.
    binds.insert(u"contr_d_id"_s, m_header.ReplToNo);
    binds.insert(u"createdate"_s, m_header.ReplToDate);
    binds.insert(u"contrag_c"_s, m_header.PersonCode);
    binds.insert(u"order_type_id"_s, m_header.OrderTypeId);
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select o.doc_id from orders o inner join order_descriptors od "
        u"on o.order_desc_id = od.order_desc_id where o.contr_d_id = :contr_d_id "
        u"and o.createdate = :createdate and o.contrag_c = :contrag_c "
        u"and od.order_type_id = :order_type_id and o.deposit_c"_s +
            makerCondition,
        binds);
    return query.Eof() ? -1 : query.FieldByName(u"doc_id"_s).AsInteger();
}

// Whether the form ends an order of the type: a row for the type, else one for every type.
static bool reportFormIsTerminal(const QString &orderTypeId, const QString &outForm)
{
    // For example, a row with type 62 and the form ends only orders of type 62, while a row with a
    // null type ends orders of whatever type on that form.
    if (GetSQLValueFmt(u"select count(*) from terminal_reports where order_type_id = :type "
                       u"and report_form = :form"_s,
                       {{u"type"_s, orderTypeId}, {u"form"_s, outForm}})
            .toInt() > 0)
        return true;
    return GetSQLValueFmt(u"select count(*) from terminal_reports where order_type_id is null "
                          u"and report_form = :form"_s,
                          {{u"form"_s, outForm}})
               .toInt() > 0;
}

void TReportImporter::ImportOrderAnswer()
{
    const int orderDocId = FindReportOrder();
    // No failure: the report stays filed with order_doc_id null, and the form steps still run
    // after this return.
    if (orderDocId == -1) {
        LogImportLine(Context, u"Поручение, по которому пришел отчет, не найдено"_s);
        return;
    }
    TTransactionScope transaction;
    ExecSQLFmt(u"update reports set order_doc_id = :order where doc_id = :doc_id"_s,
               {{u"order"_s, orderDocId}, {u"doc_id"_s, m_newDocId}});
    // Which form means "not executed" comes from a setting, so the comparison below must use this
    // value and not a fixed code.
    const QString refusalForm = GetControlVar(u"SYS"_s, u"DEN_REP_CODE"_s,
                                              u"Форма отчета о неисполнении поручения"_s,
                                              u"GS001"_s, true);
    std::optional<TDocTransition> move;
    // An order already marked as not executed is left alone, so a later report neither executes it
    // nor refuses it a second time. A form that is neither the refusal nor terminal for the
    // order's type leaves move empty. The refusal is tested first and wins even if
    // terminal_reports lists the same form.
    if (GetDocStatus(orderDocId) != TDocStatus::dsNExecute) {
        if (m_header.OutForm.compare(refusalForm, Qt::CaseInsensitive) == 0) {
            RaiseAgreementStatus(GetAgreementDocId(orderDocId), false, false);
            move = TDocTransition::ReportNotExecuted;
        } else if (reportFormIsTerminal(GetOrderTypeId(orderDocId), m_header.OutForm)) {
            RaiseAgreementStatus(GetAgreementDocId(orderDocId), true, false);
            move = TDocTransition::ReportExecuted;
        }
    }
    // The status text is read after the transition, so the log shows the state the order ended in.
    if (move && LogImportRefusal(Context, RunDocTransition(orderDocId, *move)))
        LogImportLine(Context, u"Поручение № %1: установлено состояние \"%2\""_s.arg(
                                   GetDocNum(orderDocId), GetDocStatusDescription(orderDocId)));
    // Independent of the status change above: the note is added whether the order moved or not,
    // but only with a readable report time, since that moment is stored with it.
    if (m_header.OutForm == u"GS036"_s) {
        const std::optional<QDateTime> at = m_header.ReportTime();
        if (at) {
            const QString messages = ReadReportMessages();
            if (!messages.isEmpty())
                AddDocInfo(orderDocId, messages, u"REP"_s, *at);
        }
    }
    transaction.Commit();
}

void TReportImporter::RunFormSteps()
{
    const QString &form = m_header.OutForm;
    const auto &steps = reportFormSteps();
    // An empty std::function throws when called, so a listed form without a step is tested for and
    // logged instead.
    if (const auto found = steps.find(form); found != steps.end()) {
        if (found->second)
            found->second(*this);
        else
            LogImportLine(Context, u"Отчет формы %1 сохранен; его данные по корпоративному "
                                   u"действию не загружены"_s.arg(form));
    }
    // The form the setting names is created with its description for the administrator.
    GetControlVar(u"SYS"_s, u"OL_REP_XML_CODE"_s, u"Форма отчета с xml-списком владельцев"_s,
                  u"GS062"_s);
    // This comes in addition to the form's own step: GS062 goes through both, GS610 only through
    // the first.
    if (!reportCarriesXmlRegister(form))
        return;
    if (const TFormStep &load = reportLoadXmlRegister())
        load(*this);
    else
        LogImportLine(Context, u"Отчет формы %1 сохранен; список владельцев из него не "
                               u"загружен"_s.arg(form));
}

void TReportImporter::CopyDBFToTable(const QString &dbfName, const QString &tableName,
                                     const QVariant &keyValue, const QString &keyField,
                                     const QString &idField)
{
    const auto dbf = OpenExtractedDbf(dbfName);
    // A report without this table, or with an empty one, leaves the target table as it was.
    if (!dbf || dbf->Eof())
        return;
    // The target's columns decide which fixed values are set, so one routine serves tables with
    // and without a document id, a key or an id of their own. They are in lower case, hence the
    // toLower calls below.
    const QStringList columns = DbTableColumns(tableName);
    TTransactionScope transaction;
    for (; !dbf->Eof(); dbf->Next()) {
        QVariantMap fixed;
        if (columns.contains(u"doc_id"_s))
            fixed.insert(u"doc_id"_s, m_newDocId);
        if (!keyField.isEmpty() && columns.contains(keyField.toLower()))
            fixed.insert(keyField.toLower(), keyValue);
        // Asked for on each row, so every copied row has its own id; a table without that column
        // uses up no numbers.
        if (!idField.isEmpty() && columns.contains(idField.toLower()))
            fixed.insert(idField.toLower(), DocCounters().NextId(idField));
        InsertDbfRecord(*dbf, tableName, columns, fixed);
    }
    transaction.Commit();
}

QStringList DbTableColumns(const QString &tableName)
{
    // The table's own columns, from the catalog: the names in the statements are never the
    // DBF's.
    QStringList columns;
    TQuerySlot probe;
    // The condition is never true, so no rows come back, but the result still describes its
    // columns. The table name is joined into the text and not bound, so it has to come from the
    // program and not from received data.
    TQVTQuery &query = probe.Open(u"select * from "_s + tableName + u" where 1 = 0"_s);
    for (int i = 0; i < query.FieldCount(); ++i)
        columns << query.Field(i)->FieldName().toLower();
    return columns;
}

QVariantMap DbfRecordValues(const TDataSet &dbf, const QStringList &columns)
{
    QVariantMap values;
    for (const QString &column : columns) {
        const TField *field = dbf.FindField(column);
        // A column the DBF lacks is left out of the map and so out of the insert, whereas a field
        // that is present but empty goes in as NULL.
        if (!field)
            continue;
        QVariant value = field->IsNull() ? QVariant() : field->Value();
        // DBF text fields are padded with blanks, so a text of blanks only is treated as no value.
        // Other texts keep their blanks.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            value = QVariant();
        values.insert(column, value);
    }
    return values;
}

void InsertDbfRecord(const TDataSet &dbf, const QString &tableName, const QStringList &columns,
                     const QVariantMap &fixed)
{
    QVariantMap binds = DbfRecordValues(dbf, columns);
    // Fixed values go in last and replace what the DBF brought: a doc_id column in the received
    // table cannot override the id of the filed document.
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it)
        binds.insert(it.key(), it.value());
    QStringList names;
    QStringList params;
    // Names and parameters come from one walk over the map, so they stay in step: the key doc_id
    // gives the column doc_id and the parameter :doc_id.
    for (auto it = binds.cbegin(); it != binds.cend(); ++it) {
        names << it.key();
        params << u':' + it.key();
    }
    ExecSQLFmt(u"insert into "_s + tableName + u" ("_s + names.join(u", "_s) + u") values ("_s +
                   params.join(u", "_s) + u')',
               binds);
}

// ---- the registrar's report ---------------------------------------------------------------

TReestrReportImporter::TReestrReportImporter()
    : m_filer(std::make_unique<TInfoLetterImporter>(TInfoLetterKind::RestrReport))
{}

TReestrReportImporter::~TReestrReportImporter() = default;

bool TReestrReportImporter::CanImport(const TFileList &files)
{
    return m_filer->CanImport(files);
}

QString TReestrReportImporter::GetCaption()
{
    return m_filer->GetCaption();
}

int TReestrReportImporter::LastDocId() const
{
    return m_filer->LastDocId();
}

void TReestrReportImporter::Import(TFileList &files)
{
    m_filer->Context = Context;
    // The context is only lent for this call; the guard takes it back on an exception too, so the
    // inner importer is not left with a pointer to a finished run.
    const auto release = qScopeGuard([this] { m_filer->Context = nullptr; });
    // Has to come first: it creates the document whose id keys the row inserted below.
    m_filer->Import(files);
    ImpFileId = m_filer->ImpFileId;
    const QString zipName = files[0];
    // A local object, so the folder disappears on leaving the method, by return or by exception.
    QTemporaryDir folder(QFileInfo(zipName).absolutePath() + u"/restrep-XXXXXX"_s);
    if (!folder.isValid())
        throw EFileError(u"Не удалось создать папку для распаковки отчета «%1»"_s.arg(zipName));
    if (UnzipAllLimited(zipName, folder.path(), {},
                        TUnzipLimits{MaxUnpackedBytes(), MaxUnpackedFiles()}) != 0)
        throw EZipError(u"Архив отчета «%1» поврежден"_s.arg(QFileInfo(zipName).fileName()));
    // Stays empty when the archive has no issues table or the table has no rows or no issuer_n
    // column; the row is inserted all the same.
    QString issuerName;
    for (const QString &entry : QDir(folder.path()).entryList(QDir::Files)) {
        if (entry.compare(u"issues.dbf"_s, Qt::CaseInsensitive) != 0)
            continue;
        if (const auto issues = OpenDBFFile(folder.path() + u'/' + entry,
                                            TDbfCodePage::Windows1251)) {
            issues->First();
            // Only the first row is consulted, and the end test keeps an empty table from being
            // read.
            if (const TField *field = issues->FindField(u"issuer_n"_s); field && !issues->Eof())
                issuerName = field->AsString().trimmed();
        }
    }
    ExecSQLFmt(u"insert into restr_reports (doc_id, issuer_name) values (:doc_id, :issuer)"_s,
               {{u"doc_id"_s, m_filer->LastDocId()}, {u"issuer"_s, issuerName}});
    // Announced once both the document and its restr_reports row are written.
    if (Context)
        Context->AddImportedDocId(m_filer->LastDocId());
}

} // namespace tarn
