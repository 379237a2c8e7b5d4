/*
 * Presents the owners of securities as a directory, lets the user add, edit and delete them, and
 * carries edited owners into the owner lists of documents. The rows live in one TDBOwnerList,
 * which Add, Edit and Delete change in place; ApplyChanges then passes them on with ApplyUpdates.
 * Edit gathers the codes of changed clients, BeforeShow empties that collection, and ApplyChanges
 * hands it to the open owner list and to the documents a query finds.
 */
#include "owner_list_dir.h"

#include <directories/owners/owner_directory_access.h>
#include <directories/owners/owner_list_item.h>
#include <directories/window/directory_form.h>

#include <documents/codes/doc_codes.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/grid/filtered_grid.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

const QString kOwnerListCaption = u"Реквизиты клиентов / владельцев ценных бумаг"_s;

// Only a list whose first item is the text EDIT counts. A QStringList of EDIT and 7 gives true; a
// plain string EDIT, an empty list or an invalid variant gives false.
bool isEditMode(const QVariant &mode)
{
    if (mode.typeId() != QMetaType::QVariantList && mode.typeId() != QMetaType::QStringList)
        return false;
    const QVariantList items = mode.toList();
    return !items.isEmpty() && items.front().toString() == u"EDIT"_s;
}

QString documentTitle(const TOwnerListDocument &document)
{
    return u"№ "_s + document.Number + u" от "_s + document.Date;
}

} // namespace

// Looks for working documents without a registration number whose owner lists name at least one of
// the codes. The distinct is needed because one document may hold several matching shareholders
// and must still come back once.
QList<TOwnerListDocument> OwnerListsHoldingClients(const QStringList &codes, int exceptDocId)
{
    QList<TOwnerListDocument> documents;
    // Without codes the statement would contain an empty in () list, which is not valid SQL.
    if (codes.isEmpty())
        return documents;
    // One placeholder per code: the codes are values, never text of the statement.
    QStringList placeholders;
    QVariantMap binds{{u"doc"_s, exceptDocId}};
    // For the codes A1 and B2 the statement gets "in (:c0, :c1)", with c0 bound to A1 and c1 to
    // B2, next to doc for the excluded document.
    for (int i = 0; i < codes.size(); ++i) {
        placeholders << u":c%1"_s.arg(i);
        binds.insert(u"c%1"_s.arg(i), codes[i]);
    }
    TQuerySlot slot;
    TQVTQuery &rows =
        slot.Open(u"select distinct d.doc_status, d.doc_num, d.doc_date, d.doc_id "
                  "from documents d, orders o, ol_register_list r, ol_shareholders s "
                  "where o.doc_id = d.doc_id and o.doc_id = r.doc_id "
                  "and r.ol_register_id = s.ol_register_id and d.keep_status = 'WORK' "
                  "and o.reg_n is null and s.sh_dtl_code in (%1) and o.doc_id <> :doc "
                  "order by d.doc_id"_s.arg(placeholders.join(u", "_s)),
                  binds);
    for (rows.First(); !rows.Eof(); rows.Next())
        documents.append(
            {rows.FieldByName(u"doc_status"_s).AsString().trimmed(),
             rows.FieldByName(u"doc_num"_s).AsString().trimmed(),
             rows.FieldByName(u"doc_date"_s).AsDateTime().date().toString(u"dd.MM.yyyy"_s),
             rows.FieldByName(u"doc_id"_s).AsInteger()});
    return documents;
}

TOwnerListDir::TOwnerListDir()
    : m_data(std::make_unique<TDBOwnerList>())
    , m_scope(std::make_unique<TOwnerDirectoryScope>(*m_data))
{}

TOwnerListDir::~TOwnerListDir()
{
    // The scope was built over *m_data, so it is ended explicitly while that object still exists,
    // whatever the order of the members.
    m_scope.reset();
}

bool TOwnerListDir::IsModified()
{
    return m_data->IsModified();
}

void TOwnerListDir::GetDescription(QString &text)
{
    text = kOwnerListCaption;
}

void TOwnerListDir::GetCaption(QString &text)
{
    text = kOwnerListCaption;
}

TDataSet *TOwnerListDir::GetDataSet()
{
    return &m_data->Owners();
}

void TOwnerListDir::SetupGrid(TDirectoryGrid &grid)
{
    // The same field identifies rows in selectedOwnerIds and deleteSelected, so these must change
    // together.
    grid.KeyField = u"owner_list_id"_s;
    grid.Columns.clear();
    AddColumn(grid, u"person_code"_s, u"Код клиента"_s, 15);
    AddColumn(grid, u"short_name"_s, u"Краткое наименование/ имя"_s, 40);
    AddColumn(grid, u"person_type"_s, u"Тип лица"_s, 10);
    AddColumn(grid, u"ogrn"_s, u"ОГРН"_s, 10);
    AddColumn(grid, u"inn"_s, u"ИНН"_s, 10);
    AddColumn(grid, u"doc_type"_s, u"Тип документа"_s, 10);
    AddColumn(grid, u"doc_ser"_s, u"Серия"_s, 20);
    AddColumn(grid, u"doc_num"_s, u"Номер документа"_s, 20);
    AddColumn(grid, u"doc_date"_s, u"Дата выдачи"_s, 13);
    AddColumn(grid, u"holder_code"_s, u"Код НД"_s, 10);
    AddColumn(grid, u"state_str"_s, u"Действующий"_s, 5);
    // Lets several rows be selected at once, which is what leads Delete into deleteSelected.
    grid.MultiSelect = true;
}

bool TOwnerListDir::Add()
{
    // A cancelled addition ends in Delete, which prefers a selection of several rows to the
    // current one. Clearing the selection keeps owners selected earlier from being deleted instead
    // of the new one.
    if (Window())
        Window()->Grid().clearSelection();
    TDataSet &owners = m_data->Owners();
    owners.Append();
    owners.FieldByName(u"owner_list_id"_s).SetValue(DocCounters().NextId(u"owner_list_id"_s));
    for (const auto &[field, value] :
         {std::pair{u"tax_category"_s, u"1"_s}, std::pair{u"state"_s, u"A"_s},
          std::pair{u"tm_pay_type"_s, u"1"_s}, std::pair{u"tm_acc_type"_s, u"1"_s},
          std::pair{u"reg_country"_s, u"RU"_s}, std::pair{u"person_type"_s, u"LEGL"_s},
          std::pair{u"tm_tax_type"_s, u"1"_s}})
        owners.FieldByName(field).SetValue(value);
    owners.Post();
    // The new row is already posted when the editor opens, so cancelling must take it out again;
    // this flag tells Edit to do so. The guard lowers it even when Edit throws.
    m_adding = true;
    const auto done = qScopeGuard([this] { m_adding = false; });
    Edit(0);
    return true;
}

// Edits the owner the dataset stands on; the key is ignored. Returns true only when the user
// accepted the editor and something had changed, so accepting without a change gives false, like
// cancelling.
bool TOwnerListDir::Edit(const QVariant & /*key*/)
{
    TDataSet &owners = m_data->Owners();
    if (owners.IsEmpty())
        return false;
    QWidget *parent = EditorParent();
    TfrmOwnerListItem editor(parent);
    editor.setWindowTitle(u"Клиент/Владелец ценных бумаг"_s);
    // The editor relies on this index being set to the current owner before SetDataSets.
    m_data->IndexList().SetIndex(u"owner_list_id"_s,
                                 owners.FieldByName(u"owner_list_id"_s).AsInteger());
    editor.SetDataSets(&owners, &m_data->GetDataSet(TDBOwnerList::dsAccounts),
                       &m_data->GetDataSet(TDBOwnerList::dsBankProps));
    if (!editor.Execute()) {
        if (m_adding)
            Delete(0);
        return false;
    }
    const bool changed = editor.IsOwnerModified();
    if (changed) {
        // The code is read after the editor closes, so it is the new one if the user changed it.
        // Empty codes are left out, and an owner edited twice is listed once.
        const QString code = owners.FieldByName(u"person_code"_s).AsString().trimmed();
        if (!code.isEmpty() && !m_changedCodes.contains(code))
            m_changedCodes << code;
        m_data->SetModified(true);
    }
    if (owners.State() == TDataSetState::Edit || owners.State() == TDataSetState::Insert)
        owners.Post();
    if (changed && Window())
        Window()->Grid().viewport()->update();
    return changed;
}

// Translates selected grid rows into owner identifiers, taking a grid row number as the record
// number in the dataset. Rows outside the record range are skipped, and without a window or
// selection model the list is empty.
QList<int> TOwnerListDir::selectedOwnerIds() const
{
    QList<int> ids;
    if (!Window())
        return ids;
    const TDataSet &owners = m_data->Owners();
    const int field = owners.FieldByName(u"owner_list_id"_s).Index();
    const QItemSelectionModel *selection = Window()->Grid().selectionModel();
    if (!selection)
        return ids;
    for (const QModelIndex &index : selection->selectedRows())
        if (index.row() >= 0 && index.row() < owners.RecordCount()) {
            const int id = owners.RowValue(index.row(), field).toInt();
            if (!ids.contains(id))
                ids << id;
        }
    return ids;
}

// Two or more selected owners are deleted together; with one or none selected, the dataset's
// current owner goes. Deletion adds nothing to m_changedCodes, so it is not carried into the owner
// lists.
bool TOwnerListDir::Delete(const QVariant & /*key*/)
{
    TDataSet &owners = m_data->Owners();
    const QList<int> ids = selectedOwnerIds();
    if (ids.size() > 1) {
        deleteSelected(ids);
        return true;
    }
    if (owners.IsEmpty())
        return false;
    m_data->DeleteOwner();
    m_data->SetModified(true);
    return true;
}

// The identifiers were taken before the first row went, so the grid's selection moving with
// the deletions cannot make an owner deleted twice or a wrong one deleted.
void TOwnerListDir::deleteSelected(const QList<int> &ownerIds)
{
    m_data->BeginBlockRead();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on an exception too, so the wait cursor and the read block never outlast the method.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        m_data->EndBlockRead();
    });
    TDataSet &owners = m_data->Owners();
    for (const int id : ownerIds) {
        // DeleteOwner takes no argument and works on the current owner, so each one has to be
        // located first. An identifier that is not found stops the whole run.
        if (!owners.Locate(u"owner_list_id"_s, id))
            throw Exception(u"."_s);
        m_data->DeleteOwner();
        // Set after each deletion rather than once at the end, so the flag is already up if a
        // later owner throws.
        m_data->SetModified(true);
    }
    if (Window())
        Window()->Grid().clearSelection();
}

bool TOwnerListDir::BeforeShow()
{
    // Codes gather from here on, across all edits of one showing.
    m_changedCodes.clear();
    if (!Window() || !isEditMode(Window()->Mode()))
        return true;
    // The client dialogs open one owner this way; without the right nothing may be written.
    if (ReadOnly()) {
        ShowWarning(u"У Вас нет прав для совершения этой операции"_s, Window());
        return false;
    }
    if (m_data->Owners().IsEmpty()) {
        ShowInfo(u"В справочнике отсутствуют данные по выбранному клиенту. Выберите другого "
                 "клиента."_s,
                 Window());
        return false;
    }
    // In this mode the window serves only as a host for one editor: an accepted change is applied
    // at once, and the result is false whatever the user did.
    if (Edit(0))
        ApplyChanges();
    return false;
}

bool TOwnerListDir::ApplyChanges()
{
    // The directory's own updates go first; the owner lists are refreshed only if this call did
    // not throw.
    m_data->ApplyUpdates();
    if (Window() && !m_changedCodes.isEmpty())
        carryIntoOwnerLists();
    return true;
}

bool TOwnerListDir::CancelChanges()
{
    if (m_data)
        m_data->CancelUpdates();
    return true;
}

// The open owner list takes the changes directly; the others still being prepared are updated
// when the user agrees, each under its document lock: one that another user is editing is left
// alone and named in the action log, since saving it would write over that user's work.
void TOwnerListDir::carryIntoOwnerLists()
{
    ClearLogViewer();
    // Stays -1 when no owner list is open. Otherwise it keeps the open document out of the query,
    // so the list just refreshed is not loaded and saved a second time through another model.
    int openDocId = -1;
    if (TDBOrder62 *open = OpenOrder62Model()) {
        open->RefreshShareholders(m_changedCodes);
        openDocId = open->DocID();
    }
    const QList<TOwnerListDocument> documents = OwnerListsHoldingClients(m_changedCodes, openDocId);

    bool headerShown = false;
    for (const TOwnerListDocument &document : documents) {
        const TDocStatus status = StrToDocStatus(document.Status);
        // This pass only reports. Editable documents wait for the question below, and other
        // statuses ordered before dsWConf are neither reported nor updated.
        if (status == TDocStatus::dsEdit || status < TDocStatus::dsWConf)
            continue;
        if (!headerShown) {
            ShowLogLine(u"Изменены данные о клиентах в распоряжениях, не доступных для "
                        "редактирования, по которым нет данных о регистрационных номерах ЖВТ:"_s);
            headerShown = true;
        }
        ShowLogLine(documentTitle(document));
    }
    // Waits only if something was logged, so the user can read the report before the question
    // appears.
    if (headerShown)
        WaitLogViewerClosed();

    QList<TOwnerListDocument> editable;
    QString question = u"Изменены данные о клиентах в редактируемых распоряжениях:"_s;
    for (const TOwnerListDocument &document : documents)
        if (StrToDocStatus(document.Status) == TDocStatus::dsEdit) {
            editable << document;
            question += u"\r\n"_s + documentTitle(document);
        }
    if (editable.isEmpty() ||
        !AskYes(question + u"\r\n"_s + u"Обновлять данные в распоряжениях?"_s, Window()))
        return;
    // Each refresh empties the action log, so the lists left alone are named after the last.
    QStringList skipped;
    for (const TOwnerListDocument &document : editable) {
        // Taken outside the list's transaction, so that other workstations see it.
        TLock lock(TLockType::DOC_EDIT, QString::number(document.DocId));
        // The lock lives for one pass of the loop. Being declared before the list, it is destroyed
        // after it and so covers both the refresh and ApplyUpdates.
        if (!lock.CheckGranted()) {
            skipped << u"[предупреждение] Распоряжение "_s + documentTitle(document) +
                           u" не обновлено: его редактирует другой пользователь:"_s +
                           lock.ConflictUsers();
            continue;
        }
        TDBOrder62 list(document.DocId);
        list.RefreshShareholders(m_changedCodes);
        list.ApplyUpdates();
    }
    for (const QString &line : skipped)
        ShowLogLine(line);
}

} // namespace tarn
