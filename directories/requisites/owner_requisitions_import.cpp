/*
 * Loads the rows of a dBASE requisites file into the owner directory and reports the run in the
 * action log. The entry functions pick and check the file, then hand it, opened as an editable
 * set, to TOwnerRequisitesImport together with a new directory object. Run takes the rows in file
 * order: settle the person type, check the field lengths, decide between adding and replacing,
 * write. Owners are applied one by one, so a later failure leaves the earlier ones in place. The
 * to-all answer, the counters and the cancel flag live in the import object and last for one run.
 */
#include "owner_requisitions_import.h"

#include "import_dbf_to_tarn.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <ownerlists/directory/owner_directory.h>
#include <platform/core/exceptions.h>
#include <ui/dialogs/file_dialogs.h>
#include <ui/forms/wait_cursor.h>

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The columns a requisites file cannot do without; the others are read where present.
constexpr const char16_t *kRequiredColumns[] = {u"OwnerID", u"Name", u"Type"};

const QString &ownerListFileMessage()
{
    static const QString text =
        u"Импорт реквизитов невозможен.\nУказанный Вами файл содержит список владельцев ценных "
        "бумаг.\nДля выгрузки файла с реквизитами из ПО \"Перлинг\":\n- откройте пункт меню "
        "\"Списки\"-> \"Реквизиты инвесторов\";\n- выполните команду \"Данные\" -> \"Сохранить "
        "реквизиты в файле\" и укажите тип файла\n\"Файлы DBase (*.dbf)\"."_s;
    return text;
}

QString notRequisitesFileMessage(const QString &fileName)
{
    return u"Импорт реквизитов невозможен.\nФайл - "_s + fileName +
           u" - не является файлом реквизитов инвесторов.\nРеквизиты загружаются из таблицы "
           "dBASE (*.dbf) с колонками OwnerID, Name и Type\nи колонками реквизитов клиентов."_s;
}

// Compares the whole text, so an empty Type or one such as "01" counts as unknown and leads to the
// question in ensurePersonType.
bool isKnownPersonType(const QString &type)
{
    return type == u"1"_s || type == u"2"_s || type == u"3"_s;
}

// The file as a data set whose rows take the person types the user gives (kept in memory), or
// null after telling the user why it cannot be imported.
std::unique_ptr<TDbfDataSet> openRequisitesFile(const QString &fileName)
{
    std::unique_ptr<TDbfDataSet> source =
        CanOpenDBFFile(fileName) ? OpenDBFFile(fileName) : nullptr;
    if (!source) {
        LogWarningMsg(notRequisitesFileMessage(fileName));
        return nullptr;
    }
    // Tested before the required columns, so that an owner list gets the message explaining how to
    // export the right file and not the general refusal.
    if (source->FindField(u"FIXDATE"_s)) {
        LogWarningMsg(ownerListFileMessage());
        return nullptr;
    }
    for (const char16_t *column : kRequiredColumns) {
        if (!source->FindField(QString::fromUtf16(column))) {
            LogWarningMsg(notRequisitesFileMessage(fileName));
            return nullptr;
        }
    }
    // ensurePersonType edits and posts Type in this set, so it cannot stay read-only; cached
    // updates are switched on first to hold those posts back.
    source->SetCachedUpdates(true);
    source->SetReadOnly(false);
    return source;
}

QStringList actionLogLines()
{
    QStringList lines;
    if (const TLogViewerLines *log = GetLogViewerLines())
        for (int i = 0; i < log->Count(); ++i)
            lines << log->Get(i);
    return lines;
}

} // namespace

TOwnerRequisitesImport::TOwnerRequisitesImport(TDataSet &source, TDBOwnerList &directory,
                                               TOwnerRequisitesQuestions questions)
    : m_source(source)
    , m_directory(directory)
    , m_questions(std::move(questions))
{
    // Calling an empty std::function throws, so both members are filled here and the steps of a
    // run can call them without a test.
    if (!m_questions.PersonType)
        m_questions.PersonType = &SelectPersonType;
    if (!m_questions.Replace)
        m_questions.Replace = [](const QString &question) { return ShowYesNoToAllDialog(question); };
}

void TOwnerRequisitesImport::Run()
{
    for (m_source.First(); !m_source.Eof(); m_source.Next()) {
        if (!ensurePersonType())
            return;
        const QString ownerId = RequisitesText(m_source, u"OwnerID"_s);
        if (ownerId.isEmpty())
            continue;
        const QString title =
            u" ("_s + ownerId + u") "_s + RequisitesText(m_source, u"Name"_s);
        if (!rowFits(title))
            continue;
        switch (actionFor(title)) {
        case TRowAction::Stop:
            return;
        case TRowAction::Skip:
            break;
        case TRowAction::Add:
            writeOwner(title, false);
            break;
        case TRowAction::Replace:
            writeOwner(title, true);
            break;
        }
    }
}

// Returns false only when the user cancels the question; Run then ends before this row is written.
bool TOwnerRequisitesImport::ensurePersonType()
{
    if (isKnownPersonType(RequisitesText(m_source, u"Type"_s)))
        return true;
    const TPersonTypeChoice choice = m_questions.PersonType(
        u"Не определен тип клиента ("_s + RequisitesText(m_source, u"OwnerID"_s) + u") "_s +
        RequisitesText(m_source, u"Name"_s));
    if (choice == TPersonTypeChoice::Cancel) {
        m_cancelled = true;
        return false;
    }
    // The answer goes into the row because writeOwner passes m_source itself to the mapper. Cancel
    // has already returned above, so what is not Individual here is Legal and is stored as "2".
    m_source.Edit();
    m_source.FieldByName(u"Type"_s)
        .SetValue(choice == TPersonTypeChoice::Individual ? u"1"_s : u"2"_s);
    m_source.Post();
    return true;
}

// A code or a name cut to its field could name another owner or person: such a row is refused,
// before the question whether it replaces an owner, and said so in the action log.
bool TOwnerRequisitesImport::rowFits(const QString &title)
{
    struct TRequiredValue
    {
        const TDataSet &Rows;
        const char16_t *Field;
        QString Value;
    };
    const TRequiredValue values[] = {
        {m_directory.Owners(), u"person_code", RequisitesText(m_source, u"OwnerID"_s)},
        {m_directory.GetDataSet(TDBOwnerList::dsAccounts), u"account_code",
         RequisitesAccountCode(m_source)},
        {m_directory.Owners(), u"name", RequisitesText(m_source, u"Name"_s)},
    };
    for (const TRequiredValue &value : values) {
        // A field that is absent or reports no size sets no limit. A value exactly as long as the
        // field still fits: with Size 20, 20 characters pass and 21 are refused.
        const TField *field = value.Rows.FindField(QString::fromUtf16(value.Field));
        if (!field || field->Size() <= 0 || value.Value.size() <= field->Size())
            continue;
        // The multi-argument arg fills the places in one pass, so a "%2" inside an owner's name is
        // not taken for a placeholder.
        ShowLogLine(u"[Ошибка]%1 - клиент не добавлен: поле %2 вмещает %3 символов, в файле: "
                    "\"%4\""_s.arg(title, field->FieldName(), QString::number(field->Size()),
                                   value.Value));
        ++m_refused;
        return false;
    }
    return true;
}

TOwnerRequisitesImport::TRowAction TOwnerRequisitesImport::actionFor(const QString &title)
{
    // The directory is searched before the to-all answer is looked at, so owners with new codes
    // are still added after "no to all".
    if (!m_directory.FindOwner(RequisitesText(m_source, u"OwnerID"_s)))
        return TRowAction::Add;
    if (m_toAll == mrYesToAll)
        return TRowAction::Replace;
    if (m_toAll == mrNoToAll)
        return TRowAction::Skip;
    switch (m_questions.Replace(title + u" - Клиент с таким кодом существует, заменить?"_s)) {
    case mrYes:
        return TRowAction::Replace;
    case mrYesToAll:
        m_toAll = mrYesToAll;
        return TRowAction::Replace;
    case mrNoToAll:
        m_toAll = mrNoToAll;
        return TRowAction::Skip;
    case mrNo:
        return TRowAction::Skip;
    // Covers mrCancel and every code not listed, so an unforeseen answer ends the run and
    // overwrites nothing.
    default:
        m_cancelled = true;
        return TRowAction::Stop;
    }
}

// For a replacement, call this straight after actionFor: DeleteOwner is given no code, so it
// depends on the owner that FindOwner has just located.
void TOwnerRequisitesImport::writeOwner(const QString &title, bool replace)
{
    ShowLogLine((replace ? u"Замена "_s : u" Добавление "_s) + title);
    try {
        // The old owner goes with every row under it, in the same transaction as the new one.
        if (replace)
            m_directory.DeleteOwner();
        TQVTADOQuery &owners = m_directory.Owners();
        // The new owner row gets its id and is posted before the other sets are told to follow it;
        // only then does the mapper fill the rows that belong under it.
        owners.Append();
        owners.FieldByName(u"owner_list_id"_s).SetValue(DocCounters().NextId(u"owner_list_id"_s));
        owners.Post();
        for (TDataSet *set : m_directory.DataSets())
            if (set != &owners)
                set->FollowMaster();
        TImportDbfToTarn mapper;
        mapper.ImportOwner(m_source, owners);
        mapper.ImportOwnerPhones(m_source, m_directory.GetDataSet(TDBOwnerList::dsPhones), owners);
        mapper.ImportOwnerRegDocs(m_source, m_directory.GetDataSet(TDBOwnerList::dsRegDocs), owners);
        mapper.ImportOwnerAccount(m_source, m_directory.GetDataSet(TDBOwnerList::dsAccounts), owners,
                                  m_directory.GetDataSet(TDBOwnerList::dsBankPropAccounts),
                                  m_directory.GetDataSet(TDBOwnerList::dsBankProps));
        m_directory.ApplyUpdates();
    } catch (const Exception &e) {
        // Drops this owner's pending changes, so that they cannot go out with the next owner's
        // ApplyUpdates. A failed addition is then rethrown and ends Run, while a failed
        // replacement is logged and the loop goes on with the next row.
        m_directory.CancelUpdates();
        if (!replace)
            throw;
        // Written in one piece or not at all: the owner stays as it was.
        ShowLogLine(u"[Ошибка]"_s + title + u" - клиент не заменен: "_s + e.Message());
        return;
    }
    // Reached only after ApplyUpdates has returned, so a failed write is not counted.
    ++(replace ? m_replaced : m_added);
}

// ---------------------------------------------------------------------------------------------

bool ImportOwnerRequisitionsFromDbf()
{
    TabOpenDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(u"Загрузить файл"_s);
    dialog.setDefaultSuffix(u"dbf"_s);
    dialog.setNameFilters({u"файл dbf (*.dbf *.DBF)"_s, u"Все файлы (*)"_s});
    if (!dialog.Execute())
        return false;
    return ImportOwnerRequisitionsFromFile(dialog.FileName(), {});
}

bool ImportOwnerRequisitionsFromFile(const QString &fileName,
                                     const TOwnerRequisitesQuestions &questions)
{
    // Empties the log first, so that the closing box lists this run alone.
    ClearLogViewer();
    if (!QFileInfo::exists(fileName)) {
        LogWarningMsg(u"Файл - "_s + fileName + u" - не существует"_s);
        return false;
    }
    const std::unique_ptr<TDbfDataSet> source = openRequisitesFile(fileName);
    if (!source)
        return false;
    // Declared outside the try block because the import object no longer exists when the result is
    // returned.
    int written = 0;
    try {
        ShowLogLine(u"Начало процесса импорта справочника реквизитов клиентов из файла - "_s +
                    fileName);
        {
            const TWaitCursor wait;
            TDBOwnerList directory;
            TOwnerRequisitesImport run(*source, directory, questions);
            // Counted also when a later owner ends the run: what was written stays written.
            const auto count = qScopeGuard([&] { written = run.Added() + run.Replaced(); });
            // The guard above was created after run and is destroyed before it, so it can still
            // read the counters while an exception unwinds the block.
            run.Run();
        }
        ShowLogLine(u"Завершение процесса импорта справочника реквизитов клиентов из файла - "_s +
                    fileName);
        // The lines are copied before the viewer is closed, and the box then shows the copy.
        const QStringList lines = actionLogLines();
        CloseLogViewer();
        ShowExtDialog(u"Импорт справочника реквизитов клиентов закончен"_s,
                      lines.join(u"\r\n"_s), MB_ICONINFORMATION | MB_OK, false, false);
    } catch (const Exception &e) {
        const QStringList lines = actionLogLines();
        CloseLogViewer();
        if (!lines.isEmpty())
            ShowExtDialog(u"Импорт прерван.\nОшибка:   \n"_s + e.Message(), lines.join(u"\r\n"_s),
                          MB_ICONERROR | MB_OK, false, false);
        else
            LogWarningMsg(u"Импорт прерван. \n Возможная причина - неверный формат файла.\n"
                          u"Ошибка: "_s +
                          e.Message());
    }
    // True also after an interrupted run that had written something: five owners added and a
    // failure on the sixth leave written at 5.
    return written > 0;
}

} // namespace tarn
