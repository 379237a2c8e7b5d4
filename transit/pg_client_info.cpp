/*
 * Keeps the client rows of one document version and one client type in a grid, and stores each row
 * when it is posted instead of in a batch. Open reads the rows and works out the next free
 * temporary number; AddRow uses it up and passes the new row to EditRow, which runs the modal
 * editor and then posts or cancels. UpdateEdit, called at saving, replaces the temporary numbers
 * with final ones. The dataset's state carries the work between these steps: anything but Browse
 * means a row is still pending.
 */
#include "pg_client_info.h"

#include "pg_client_info_edit.h"
#include "ui_pg_client_info.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>
#include <ui/grid/filtered_grid.h>

#include <QToolButton>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Temporary numbers start above the final ranges, which count up from 1 and from 201, so a new row
// sorts after the numbered ones when the list is read again.
static constexpr int kFirstTemporaryClientId = 500;

TfrmPgClientInfo::TfrmPgClientInfo(QWidget *parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::TfrmPgClientInfo>())
    , m_clients(new TQVTADOClientDataSet(this))
{
    ui->setupUi(this);
    // A client row reaches the database as soon as it is posted.
    m_clients->SetCachedUpdates(false);
    connect(ui->bt_Add, &QToolButton::clicked, this, &TfrmPgClientInfo::bt_AddClick);
    connect(ui->bt_Edit, &QToolButton::clicked, this, &TfrmPgClientInfo::bt_EditClick);
    connect(ui->bt_Del, &QToolButton::clicked, this, &TfrmPgClientInfo::bt_DelClick);
    // A double click takes the same route as the button, so the read-only and empty-list guards
    // hold for it too.
    connect(ui->grid, &QAbstractItemView::doubleClicked, this, &TfrmPgClientInfo::bt_EditClick);
    // showColumns has to run again after a reset of the grid's columns, or the captions, widths
    // and hidden keys would be lost.
    connect(ui->grid, &TFiltereddxDBGrid::columnsReset, this, &TfrmPgClientInfo::showColumns);
}

TfrmPgClientInfo::~TfrmPgClientInfo()
{
    // The rows go before the grid (both children): the grid's reset must not reach here.
    disconnect(ui->grid, nullptr, this, nullptr);
}

QToolButton *TfrmPgClientInfo::bt_Add() const
{
    return ui->bt_Add;
}
QToolButton *TfrmPgClientInfo::bt_Edit() const
{
    return ui->bt_Edit;
}
QToolButton *TfrmPgClientInfo::bt_Del() const
{
    return ui->bt_Del;
}
TFiltereddxDBGrid *TfrmPgClientInfo::grid() const
{
    return ui->grid;
}

void TfrmPgClientInfo::Open(int tranzitDocId, bool readOnly, const QString &clientType)
{
    m_tranzitDocId = tranzitDocId;
    m_readOnly = readOnly;
    m_clientType = clientType;
    TQVTADOClientDataSet &clients = *m_clients;
    clients.Close();
    clients.SetUpdateTable(u"pg_client_info"_s);
    clients.Params().Clear();
    clients.SetParam(u"tranzit_doc_id"_s, tranzitDocId);
    clients.SetParam(u"client_type"_s, clientType);
    clients.OpenSQL(u"select * from pg_client_info where tranzit_doc_id = :tranzit_doc_id and "
                    "client_type = :client_type order by client_id "_s,
                    DU()->Connection(), {u"tranzit_doc_id"_s, u"client_type"_s, u"client_id"_s});
    // Rows are stored as they are posted, so a list added to and never saved keeps its
    // temporary numbers: new rows are numbered above every stored one.
    m_nextClientId = kFirstTemporaryClientId;
    // With stored numbers 1, 2, 3 the next one stays 500; with 1, 500, 501 it becomes 502.
    for (clients.First(); !clients.Eof(); clients.Next())
        m_nextClientId =
            std::max(m_nextClientId, clients.FieldByName(u"client_id"_s).AsInteger() + 1);
    clients.First();
    clients.SetReadOnly(readOnly);
    ui->grid->SetDataSet(&clients);
    showColumns();
}

// The four columns of the clients, captioned; the keys stay hidden.
void TfrmPgClientInfo::showColumns()
{
    struct TShown
    {
        QString Field;
        QString Caption;
        int Width;
    };
    static const QList<TShown> captions{{u"client_code"_s, u"Код клиента"_s, 100},
                                        {u"client_name"_s, u"Имя клиента"_s, 210},
                                        {u"agreement_num"_s, u"Номер договора"_s, 120},
                                        {u"account"_s, u"Номер счета"_s, 120}};
    TFiltereddxDBGrid &grid = *ui->grid;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TGridColumn column = grid.Column(i);
        // Field names are compared without regard to case. A column not in the table above is
        // hidden but keeps its caption and width.
        const auto caption =
            std::find_if(captions.cbegin(), captions.cend(), [&column](const auto &entry) {
                return entry.Field.compare(column.FieldName, Qt::CaseInsensitive) == 0;
            });
        const bool visible = caption != captions.cend();
        const QString text = visible ? caption->Caption : column.Caption;
        const int width = visible ? caption->Width : column.Width;
        // A column that already looks as wanted is not set again.
        if (column.Visible == visible && column.Caption == text && column.Width == width)
            continue;
        column.Visible = visible;
        column.Caption = text;
        column.Width = width;
        grid.SetColumn(column);
    }
}

void TfrmPgClientInfo::bt_AddClick()
{
    // The read-only test is made here and in the two commands below; AddRow, EditRow and DeleteRow
    // do not repeat it.
    if (!m_readOnly)
        AddRow();
}

void TfrmPgClientInfo::bt_EditClick()
{
    if (!m_readOnly && m_clients->Active() && !m_clients->IsEmpty())
        EditRow();
}

void TfrmPgClientInfo::bt_DelClick()
{
    if (!m_readOnly && m_clients->Active() && !m_clients->IsEmpty())
        DeleteRow();
}

void TfrmPgClientInfo::AddRow()
{
    TQVTADOClientDataSet &clients = *m_clients;
    clients.Append();
    clients.FieldByName(u"tranzit_doc_id"_s).SetValue(m_tranzitDocId);
    clients.FieldByName(u"client_type"_s).SetValue(m_clientType);
    // The number is used up even if the editor is cancelled. The gap does no harm, as UpdateEdit
    // numbers the rows by position.
    clients.FieldByName(u"client_id"_s).SetValue(m_nextClientId++);
    EditRow();
}

void TfrmPgClientInfo::EditRow()
{
    TQVTADOClientDataSet &clients = *m_clients;
    TClientInfoF editor(this);
    editor.SetDataSet(&clients);
    if (!editor.Execute()) {
        // Cancelling the editor drops a row just appended by AddRow, or undoes the changes to an
        // existing one.
        if (clients.State() != TDataSetState::Browse)
            clients.Cancel();
        return;
    }
    if (clients.State() == TDataSetState::Browse)
        return;
    // Accepted without a change: the pending state is ended without writing to the database.
    if (!clients.Modified()) {
        clients.Cancel();
        return;
    }
    // The name is stored beside the code and is not typed by the user. It is set to null when the
    // code box found no client, so a name belonging to an earlier code cannot stay.
    clients.FieldByName(u"client_name"_s)
        .SetValue(editor.ClientFound() ? QVariant(editor.FoundClientName()) : QVariant());
    // Read before Post, because after the Cancel in the handler the state no longer tells an
    // addition from a change.
    const bool adding = clients.State() == TDataSetState::Insert;
    try {
        clients.Post();
    } catch (const Exception &e) {
        // A row left pending would be posted again before every later add and by the save,
        // each refused alike: it is dropped, and the list stays usable.
        clients.Cancel();
        // A lost connection is no fault of this row, so it goes on to the caller instead of being
        // shown as a refusal.
        if (IsLostConnection(e))
            throw;
        ShowWarning((adding ? u"Клиент не добавлен: "_s : u"Изменения клиента не записаны: "_s) +
                        e.Message(),
                    this);
    }
}

void TfrmPgClientInfo::DeleteRow()
{
    if (AskYes(u"Вы уверены, что хотите удалить строку ?"_s, this))
        m_clients->Delete();
}

void TfrmPgClientInfo::UpdateEdit()
{
    // The sender's numbers start after 0 and the receiver's after 200. An unknown type throws
    // before any row is touched.
    int base = 0;
    if (m_clientType == u"R"_s)
        base = 200;
    else if (m_clientType != u"S"_s)
        throw Exception(
            u"TfrmPgClientInfo.UpdateEdit. Неизвестная роль клиента '%1'"_s.arg(m_clientType));
    TQVTADOClientDataSet &clients = *m_clients;
    if (!clients.Active())
        return;
    // A row still being edited is posted first, so that it is stored and gets its number in the
    // walk below.
    if (clients.State() != TDataSetState::Browse)
        clients.Post();
    // Walked in the order shown, each row's number is at most its old one and above those
    // of the rows before it, so no key is taken twice on the way.
    clients.DisableControls();
    int position = 0;
    for (clients.First(); !clients.Eof(); clients.Next()) {
        // For a receiver holding 201, 203 and 500, the first row is skipped, 203 becomes 202 and
        // 500 becomes 203. Each changed row is posted, and so written, before the next is looked
        // at.
        const int wanted = base + ++position;
        TField &id = clients.FieldByName(u"client_id"_s);
        if (id.AsInteger() == wanted)
            continue;
        clients.Edit();
        id.SetValue(wanted);
        clients.Post();
    }
    clients.First();
    clients.EnableControls();
}

bool TfrmPgClientInfo::IsModified() const
{
    const TQVTADOClientDataSet &clients = *m_clients;
    // Posted rows are already in the database, so only an unposted change counts as modified.
    return clients.Active() && clients.State() != TDataSetState::Browse && clients.Modified();
}

} // namespace tarn
