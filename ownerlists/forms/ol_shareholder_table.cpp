/*
 * Shows an owner list's shareholders in a grid, with captions, filters and texts worked out per
 * row for what a client holds. Setup stores the model and handlers and clones the shareholder
 * cursor; ShowCategory or ShowDataSet then picks the dataset in m_shown, and both end in
 * applyFilter, which sets the filter, binds the grid and orders its columns. The grid is detached
 * before its dataset is swapped or refiltered. Without a model there is no clone, so ShowCategory
 * leaves the grid unbound. Changes in balances, blocked or frozen rows drop the one-client text
 * cache and repaint.
 */
#include "ol_shareholder_table.h"

#include "ui_ol_shareholder_table.h"

#include "ol_sec_balances.h"

#include <foundation/data/client_dataset.h>
#include <foundation/text/bcd.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/grid/filtered_grid.h>

#include <QBrush>
#include <QCheckBox>
#include <QColor>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The grey of a deleted client's row ($00A4A0A0: blue A4, green A0, red A0).
const QColor kDeletedRowColour(0xA0, 0xA0, 0xA4);

// "Да" for "Yes"/"Y", "Нет" for "No"/"N" (any case); other values as they are.
QString yesNoText(const QString &value)
{
    // Only the comparison uses the trimmed copy: " y " becomes "Да", while an unknown " x " is
    // returned with its spaces.
    const QString v = value.trimmed();
    if (v.compare(u"Y"_s, Qt::CaseInsensitive) == 0 || v.compare(u"Yes"_s, Qt::CaseInsensitive) == 0)
        return u"Да"_s;
    if (v.compare(u"N"_s, Qt::CaseInsensitive) == 0 || v.compare(u"No"_s, Qt::CaseInsensitive) == 0)
        return u"Нет"_s;
    return value;
}

// Exact, case-sensitive match; a category such as "REP" is shown as stored.
QString operationText(const QString &category)
{
    if (category == u"ADD"_s)
        return u"Регистрация"_s;
    if (category == u"DEL"_s)
        return u"Удаление"_s;
    return category;
}

// The table's columns in their order: a field of the shareholders or one of the texts of
// what a client holds (TShareholderBalanceTexts), its caption and width. Every other field of
// the shareholders is hidden.
struct TTableColumn
{
    const char16_t *Name;
    const char16_t *Caption;
    int Width;
};
// The order here is the order of the grid's columns. The last three entries are not looked up by
// name in balanceTextColumns but by position from kFirstTextColumn, so an entry inserted before
// "frozen" (index 7) must raise that constant too.
const TTableColumn kTableColumns[] = {
    {u"shareholder_category", u"Операция", 90},
    {u"sh_dtl_code", u"Код клиента", 100},
    {u"short_name", u"Наименование", 200},
    {u"account_type", u"Тип счета", 70},
    {u"account_code", u"Номер счета депо", 120},
    {u"tax_exempt_indicator", u"Налоговые льготы", 90},
    {u"payment_from_nominee", u"Перечисление дохода через расчетный счет ЖВТ", 160},
    {u"frozen", u"Есть ЦБ в поставке", 90},
    {u"blocked", u"Есть обременения", 100},
    {u"securities", u"Код ценной бумаги. Количество", 200},
};
// The first of the computed columns above.
constexpr int kFirstTextColumn = 7;

// Reads the given row by number, whatever row the cursor is on; a field the dataset lacks gives an
// empty string.
QString fieldText(TDataSet &set, int row, const QString &name)
{
    const TField *field = set.FindField(name);
    return field ? set.RowValue(row, field->Index()).toString() : QString();
}

} // namespace

// The comma is turned into a dot before parsing, so "2,50" and "2.50" both come out as "2,5". Text
// that does not parse as a decimal is returned trimmed but otherwise unchanged, an empty value as
// an empty string.
QString OwnerListQuantityText(const QVariant &quantity)
{
    const QString text = quantity.toString().trimmed();
    const std::optional<TBcd> value = TBcd::FromText(QString(text).replace(u',', u'.'));
    return value ? value->Normalized().ToText(u',') : text;
}

// Goes down two levels through the same index name: the shareholder id finds its balances, then
// each balance id finds its frozen and blocked rows. A shareholder without balances keeps the
// defaults: "Нет" twice and no securities.
TShareholderBalanceTexts ShareholderBalanceTexts(TDBOrder62 &model, const QVariant &shareholderId)
{
    TShareholderBalanceTexts texts;
    const QString &index = TDBOrder62::DetailIndexName();
    TDataSet &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    TDataSet &blocked = model.GetDataSet(TDBOrder62::dsBlocked);
    TDataSet &frozen = model.GetDataSet(TDBOrder62::dsFrozen);
    const int idField = balances.FieldByName(u"ol_sec_balance_id"_s).Index();
    const int codeField = balances.FieldByName(u"proprietary_security_code"_s).Index();
    const int quantityField = balances.FieldByName(u"total_quantity"_s).Index();
    QStringList securities;
    for (const TBookmark balance : balances.FindKeyRecords(index, shareholderId)) {
        const QVariant balanceId = balances.BookmarkValue(balance, idField);
        // Only the presence of a row counts, not its quantity. One balance with a frozen row is
        // enough to set "Да" for the client, and later balances never set it back.
        if (!frozen.FindKeyRecords(index, balanceId).isEmpty())
            texts.Frozen = u"Да"_s;
        if (!blocked.FindKeyRecords(index, balanceId).isEmpty())
            texts.Blocked = u"Да"_s;
        // Code "A1" with quantity "10.00" gives "A1  10 шт.". Both values go into one arg call, so
        // a "%2" inside a security code is not taken for a placeholder.
        securities << u"%1  %2 шт."_s.arg(
            balances.BookmarkValue(balance, codeField).toString(),
            OwnerListQuantityText(balances.BookmarkValue(balance, quantityField)));
    }
    texts.Securities = securities.join(u"; "_s);
    return texts;
}

TfrmOlShareholderTable::TfrmOlShareholderTable(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOlShareholderTable>())
{
    m_ui->setupUi(this);
    // Hidden until Setup is told to show it.
    m_ui->pnlReplace->hide();
    connect(m_ui->cbShowReplaceClient, &QCheckBox::clicked, this,
            [this] { cbShowReplaceClientClick(); });
    // The handler is looked up at the moment of the click, because Setup stores it after this
    // connection is made and may replace it later.
    connect(m_ui->SHTable, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_onDblClick)
            m_onDblClick();
    });
}

// The grid is a child widget, destroyed by the QWidget base after the members. It has to let go of
// the dataset here, or it would outlive the clone it is bound to.
TfrmOlShareholderTable::~TfrmOlShareholderTable()
{
    m_ui->SHTable->SetDataSet(nullptr);
}

QCheckBox *TfrmOlShareholderTable::cbShowReplaceClient() const { return m_ui->cbShowReplaceClient; }
TFiltereddxDBGrid *TfrmOlShareholderTable::SHTable() const { return m_ui->SHTable; }

// The handlers are stored before cloning because the clone's AfterScroll calls m_onAfterScroll and
// cloning ends by moving to the first row. The grid stays unbound until one of the Show methods is
// called.
void TfrmOlShareholderTable::Setup(TDBOrder62 *order, bool greyDeleted, bool showReplacePanel,
                                   std::function<void()> onDblClick,
                                   std::function<void()> onAfterScroll)
{
    m_order = order;
    m_greyDeleted = greyDeleted;
    m_ui->pnlReplace->setVisible(showReplacePanel);
    m_onDblClick = std::move(onDblClick);
    m_onAfterScroll = std::move(onAfterScroll);
    cloneShareholders();
}

// Resyncs the clone only; a dataset given to ShowDataSet is left to its owner. The text cache is
// dropped in both cases.
void TfrmOlShareholderTable::Refresh()
{
    if (m_shareholders)
        m_shareholders->Resync();
    balancesChanged();
}

// Rebuilds the clone from whatever model m_order points to at the time of the call. The grid is
// detached first and m_shown cleared, since either may still refer to the old clone destroyed
// below.
void TfrmOlShareholderTable::cloneShareholders()
{
    m_ui->SHTable->SetDataSet(nullptr);
    m_shown = nullptr;
    m_cachedShareholder = -1;
    // These connections belong to the datasets of the model cloned before. Left in place, they
    // would pile up with each call and let another model's changes drop the cache.
    for (const QMetaObject::Connection &connection : m_balanceConnections)
        disconnect(connection);
    m_balanceConnections.clear();
    m_shareholders.reset();
    // Kept apart from m_order, because ShowRegisteredList swaps m_order only for the length of
    // this call, while the balance texts must go on coming from the model the rows were cloned
    // from.
    m_rowsOrder = m_order;
    if (!m_order)
        return;
    m_shareholders = m_order->CloneCursor(TDBOrder62::dsShareholders);
    TCursorClone &clone = *m_shareholders;
    // Everything is hidden first, then the fields named in kTableColumns are shown again. An entry
    // for which the clone has no field is skipped here.
    for (int i = 0; i < clone.FieldCount(); ++i)
        clone.Field(i)->Visible = false;
    for (const TTableColumn &column : kTableColumns) {
        if (TField *field = clone.FindField(QString::fromUtf16(column.Name))) {
            field->Visible = true;
            field->DisplayLabel = QString::fromUtf16(column.Caption);
            field->DisplayWidth = column.Width;
        }
    }
    // The grid's texts; filters and the grey of deleted clients read the values.
    clone.FieldByName(u"shareholder_category"_s).OnGetText = [](const TField &field, bool display) {
        return display ? operationText(field.AsString()) : field.AsString();
    };
    // A short name that is empty or only spaces is replaced by the client's name field, for
    // display only. Readers of the value still get the stored short name.
    clone.FieldByName(u"short_name"_s).OnGetText = [](const TField &field, bool display) {
        const QString name = field.AsString();
        if (!display || !name.trimmed().isEmpty())
            return name;
        return field.DataSet().FieldByName(u"name"_s).AsString();
    };
    for (const QString &name : {u"tax_exempt_indicator"_s, u"payment_from_nominee"_s})
        clone.FieldByName(name).OnGetText = [](const TField &field, bool display) {
            return display ? yesNoText(field.AsString()) : field.AsString();
        };
    clone.AfterScroll = [this](TDataSet &) {
        if (m_onAfterScroll)
            m_onAfterScroll();
    };
    // What a client holds is read from the balances and their blocks: a change there shows.
    for (const int index : {TDBOrder62::dsSecBalances, TDBOrder62::dsBlocked, TDBOrder62::dsFrozen}) {
        // Three signals on each of three datasets make nine connections, all kept so that the next
        // cloning can undo them.
        TDataSet *set = &m_order->GetDataSet(index);
        const auto changed = [this] { balancesChanged(); };
        m_balanceConnections.push_back(connect(set, &TDataSet::rowChanged, this, changed));
        m_balanceConnections.push_back(connect(set, &TDataSet::rowInserted, this, changed));
        m_balanceConnections.push_back(connect(set, &TDataSet::rowRemoved, this, changed));
    }
    clone.First();
}

// The repaint is needed only while the clone is shown, as no other dataset gets the computed
// columns. Testing m_shown first keeps two null pointers from counting as a match.
void TfrmOlShareholderTable::balancesChanged()
{
    m_cachedShareholder = -1;
    if (m_shown && m_shown == m_shareholders.get())
        m_ui->SHTable->viewport()->update();
}

// A cache of one client: the three text columns of a row ask for the same id, so the balances are
// read once for the three cells. The reference returned is to the cached member, whose contents
// change at the next call for another client.
const TShareholderBalanceTexts &TfrmOlShareholderTable::BalanceTexts(int shareholderId)
{
    if (shareholderId != m_cachedShareholder && m_rowsOrder) {
        m_cachedTexts = ShareholderBalanceTexts(*m_rowsOrder, shareholderId);
        m_cachedShareholder = shareholderId;
    }
    return m_cachedTexts;
}

// Clearing m_byCategory makes the replacement check box count in applyFilter. The dataset stays
// the caller's and must live as long as it is shown. AfterScroll is not hooked on it here, so
// m_onAfterScroll follows the clone only.
void TfrmOlShareholderTable::ShowDataSet(TDataSet *dataSet, const QString &filter)
{
    m_ui->SHTable->SetDataSet(nullptr);
    m_shown = dataSet;
    m_ownerFilter = filter;
    m_registerIds.reset();
    m_byCategory = false;
    applyFilter();
}

// Works in two steps: the model's register lists are scanned for the ids of the wanted category,
// then the clone is filtered by those ids. An empty category, or no model, leaves m_registerIds
// unset, which means no condition.
void TfrmOlShareholderTable::ShowCategory(const QString &category)
{
    m_ui->SHTable->SetDataSet(nullptr);
    // Back from the registered list: the editor's own list again.
    if (m_rowsOrder != m_order)
        cloneShareholders();
    m_ownerFilter.clear();
    m_registerIds.reset();
    m_byCategory = true;
    if (!category.isEmpty() && m_order) {
        QSet<int> ids{-99};
        m_order->ForEveryRow(TDBOrder62::dsRegisterLists, [&](TDataSet &set, int row) {
            const QString listCategory = fieldText(set, row, u"register_list_category"_s).trimmed();
            // Checked for each register list, before its category is compared with the wanted one.
            if (listCategory.isEmpty())
                throw Exception(u"У register_list не заполнено поле register_list_category"_s);
            if (listCategory == category)
                ids.insert(fieldText(set, row, u"ol_register_id"_s).toInt());
        });
        // Assigned even when no list matched. The set then holds only -99 and the filter stays on,
        // whereas an unset optional would show every shareholder.
        m_registerIds = ids;
    }
    m_shown = m_shareholders.get();
    applyFilter();
}

// Filters the same dataset again by the new state of the box. Qt emits clicked for the user's
// click but not for setChecked, so code that sets the box must call this for the filter to follow.
void TfrmOlShareholderTable::cbShowReplaceClientClick()
{
    m_ui->SHTable->SetDataSet(nullptr);
    applyFilter();
}

// A filter text that is set but switched off counts as none. While a category is shown the result
// is empty too, since its ids are in the filter callback and not in the text.
QString TfrmOlShareholderTable::CurrentFilter() const
{
    return m_shown && m_shown->Filtered() ? m_shown->Filter() : QString();
}

void TfrmOlShareholderTable::applyFilter()
{
    if (!m_shown)
        return;
    // A folder shows the clients of its register lists (kept as a set of ids, never as filter
    // text), or every client. A dataset the owner shows has the replaced clients only when
    // asked: else the added ones, within the owner's filter.
    QString text = m_ownerFilter.trimmed();
    if (!m_byCategory && !m_ui->cbShowReplaceClient->isChecked()) {
        // The owner's filter in brackets: "a or b" must not take the category into its "b".
        text = text.isEmpty() ? u"shareholder_category = 'ADD' "_s
                              : u"("_s + text + u") and shareholder_category = 'ADD' "_s;
    }
    m_shown->SetFilter(text);
    if (m_registerIds) {
        // The callback gets its own copy of the ids, so resetting m_registerIds later does not
        // take the set away from a filter still in force.
        const QSet<int> ids = *m_registerIds;
        m_shown->SetOnFilterRecord([ids](TDataSet &set) {
            return ids.contains(set.FieldByName(u"ol_register_id"_s).AsInteger());
        });
    } else {
        // Removes the callback that an earlier ShowCategory may have left on the same clone.
        m_shown->SetOnFilterRecord({});
    }
    m_shown->SetFiltered(!text.isEmpty() || m_registerIds.has_value());
    m_shown->First();
    m_ui->SHTable->SetDataSet(m_shown);
    if (TDataSetModel *model = m_ui->SHTable->DataModel()) {
        model->SetCellStyle([this](int row, int, int role) { return cellStyle(row, role); });
        // The computed columns are for the clone alone: BalanceTexts looks ids up in m_rowsOrder,
        // the model the clone's rows come from, which need not be where a caller's dataset got its
        // rows.
        if (m_shown == m_shareholders.get())
            model->SetComputedColumns(balanceTextColumns());
    }
    // The columns in the table's order, each as wide as it is meant to be.
    int at = 0;
    // Positions are counted only for columns the grid has, so a missing one leaves no gap: without
    // "account_type" at index 3, "account_code" takes position 3.
    for (const TTableColumn &entry : kTableColumns) {
        const int index = m_ui->SHTable->ColumnOfField(QString::fromUtf16(entry.Name));
        if (index < 0)
            continue;
        TGridColumn column = m_ui->SHTable->Column(index);
        const TField *field = m_shown->FindField(column.FieldName);
        // A positive DisplayWidth of the field wins. A computed column without a field of its own
        // takes the width from the table, such as 200 for "securities".
        column.Width = field && field->DisplayWidth > 0 ? field->DisplayWidth : entry.Width;
        column.Index = at++;
        m_ui->SHTable->SetColumn(column);
    }
    LayOutOwnerListGrid(*m_ui->SHTable);
}

// Pairs the last three table entries with members of TShareholderBalanceTexts: i = 0 takes entry
// 7, "frozen", with Frozen, then Blocked and Securities follow. The order of parts must match the
// order of those entries.
std::vector<TDataSetModel::TComputedColumn> TfrmOlShareholderTable::balanceTextColumns()
{
    using TPart = QString TShareholderBalanceTexts::*;
    const TPart parts[] = {&TShareholderBalanceTexts::Frozen, &TShareholderBalanceTexts::Blocked,
                           &TShareholderBalanceTexts::Securities};
    std::vector<TDataSetModel::TComputedColumn> columns;
    for (int i = 0; i < 3; ++i) {
        const TTableColumn &entry = kTableColumns[kFirstTextColumn + i];
        const TPart part = parts[i];
        columns.push_back({QString::fromUtf16(entry.Name), QString::fromUtf16(entry.Caption),
                           [this, part](int row) {
                               if (!m_shown)
                                   return QString();
                               // The id is taken from the row being painted, not from the cursor,
                               // so painting does not depend on the current row.
                               const int id =
                                   m_shown->RowValue(row, m_shown->FieldByName(u"ol_shareholder_id"_s).Index())
                                       .toInt();
                               return BalanceTexts(id).*part;
                           }});
    }
    return columns;
}

// Answers only for the background role. An empty result leaves the cell's default look, also when
// the dataset has no category field.
QVariant TfrmOlShareholderTable::cellStyle(int row, int role) const
{
    if (role != Qt::BackgroundRole || !m_greyDeleted || !m_shown)
        return {};
    const TField *category = m_shown->FindField(u"shareholder_category"_s);
    if (!category || m_shown->RowValue(row, category->Index()).toString().trimmed() != u"DEL"_s)
        return {};
    return QBrush(kDeletedRowColour);
}

// Reads the cursor's row of the shown dataset, so the answer follows the grid's filter; -1 also
// covers a closed dataset or none.
int TfrmOlShareholderTable::GetShareholderID() const
{
    if (!m_shown || !m_shown->Active() || m_shown->IsEmpty())
        return -1;
    return m_shown->FieldByName(u"ol_shareholder_id"_s).AsInteger();
}

bool TfrmOlShareholderTable::IsListEmpty() const
{
    return !m_shown || !m_shown->Active() || m_shown->IsEmpty();
}

} // namespace tarn
