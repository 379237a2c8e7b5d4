/*
 * Shows one directory in a window with a grid, buttons for editing and a quick filter, and saves
 * or drops the changes on closing. Setup picks one of two modes: a plug-in that owns its rows and
 * editing, or a table whose rows are read by SQL into m_tblDirectory and edited in m_itemForm.
 * Most handlers branch on m_plugin first and use the table members otherwise. Setup has to succeed
 * before ShowWindow, which places the window, runs it and stores its layout. Closing goes through
 * done and FormClose, and an error while saving is kept in m_closeError until ShowWindow can throw
 * it.
 */
#include "directory_form.h"

#include "directory_registry.h"
#include "directory_setup.h"
#include "show_directory.h"

#include "ui_directory_form.h"

#include <documents/store/user_permissions.h>
#include <exchange/online/requests.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/window_position_store.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/widgets/ui_support/button_glyph.h>
#include <platform/core/exceptions.h>
#include <ui/dialogs/reminder.h>
#include <ui/forms/directory_item_base.h>
#include <ui/forms/window_geometry.h>
#include <ui/grid/filtered_grid.h>
#include <ui/grid/quick_filter/flt_panel.h>

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kNoRights = u"У Вас нет прав для совершения этой операции"_s;
static const QString kSaveQuestion =
    u"Элементы справочника были изменены. Сохранить изменения в справочнике?"_s;

// The text of a field as the key filter compares it: trailing blanks of fixed-width columns
// do not count.
static QString keyFilterText(const TField &field)
{
    QString text = field.AsString();
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// A row passes when each field matches the value at the same position; an empty field list accepts
// it. A field without a value is compared with empty text: fields A and B with the single value
// "x" need B to be empty but not null.
bool KeyFilterAccepts(const TDataSet &dataSet, const QStringList &fields,
                      const QStringList &values, bool noQuotes)
{
    for (int i = 0; i < fields.size(); ++i) {
        const TField &field = dataSet.FieldByName(fields[i].trimmed());
        const QString value = i < values.size() ? values[i] : QString();
        // Null matches nothing, not even an empty value.
        if (field.IsNull())
            return false;
        // Numbers are compared as numbers, so the value "007" matches a numeric field holding 7.
        // Text that is not a number rejects the row instead of raising an error.
        if (noQuotes && IsNumericType(field.DataType())) {
            bool isNumber = false;
            const double number = value.trimmed().toDouble(&isNumber);
            if (!isNumber || field.AsFloat() != number)
                return false;
            continue;
        }
        if (keyFilterText(field).compare(value, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

void FailBatchOnWriteError(TDataSet &dataSet)
{
    // Called inside the catch of the failed row: the error goes on as it was.
    dataSet.OnReconcileError = [](TDataSet &, const Exception &,
                                  const TRowChange &) -> TReconcileAction {
        // Rethrowing the current exception keeps its original type and message. It needs an
        // exception in flight, so the handler must not be called outside a catch block. The return
        // type is spelled out because the body returns nothing to deduce it from.
        std::rethrow_exception(std::current_exception());
    };
}

// Tells the data set where its fields are written and which of them identify a row. With table
// "persons" and key "PERSON_CODE", the field PERSON_CODE gets the origin "persons.person_code" and
// InKey true, while the others get InKey false. The key list is split at semicolons without
// trimming, so its names must have no blanks around them.
void WriteDataSetInto(TDataSet &dataSet, const QString &table, const QString &keyField)
{
    const QStringList keyFields = keyField.toLower().split(u';');
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Field(i);
        field->Origin = table + u'.' + field->FieldName().toLower();
        field->ProviderFlags.InKey =
            keyFields.contains(field->FieldName().toLower());
    }
}

TfrmDirectory::TfrmDirectory(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmDirectory>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    LoadButtonGlyph(ui->btnToolOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btnToolCancel, u"CANCELBTN"_s);
    ui->grdDirectory->verticalHeader()->setDefaultSectionSize(
        ui->grdDirectory->fontMetrics().height() + 6);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnToolOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnToolCancel, &QToolButton::clicked, this, &QDialog::reject);
    // The three add buttons share one handler and pass themselves along, because the item form is
    // started with the button that was pressed.
    connect(ui->btAdd, &QToolButton::clicked, this, [this] { btAddClick(ui->btAdd); });
    connect(ui->btnAddRoubleRequisitions, &QToolButton::clicked, this,
            [this] { btAddClick(ui->btnAddRoubleRequisitions); });
    connect(ui->btnAddCurrencyRequisitions, &QToolButton::clicked, this,
            [this] { btAddClick(ui->btnAddCurrencyRequisitions); });
    connect(ui->btEdit, &QToolButton::clicked, this, &TfrmDirectory::btEditClick);
    connect(ui->btDel, &QToolButton::clicked, this, &TfrmDirectory::btDelClick);
    connect(ui->btDependedDir, &QToolButton::clicked, this, &TfrmDirectory::btDependedDirClick);
    connect(ui->btnCopy, &QToolButton::clicked, this, &TfrmDirectory::btnCopyClick);
    connect(ui->btImport, &QToolButton::clicked, this, &TfrmDirectory::btImportClick);
    connect(ui->btnSentRequestCerts, &QToolButton::clicked, this,
            &TfrmDirectory::btnSentRequestCertsClick);
    connect(ui->grdDirectory, &QAbstractItemView::doubleClicked, this,
            &TfrmDirectory::grdDirectoryDblClick);
    // Leaves the window read-only and empty until Setup has chosen a directory and looked up the
    // user's permission.
    FormCreate();
}

TfrmDirectory::~TfrmDirectory()
{
    // The grid and the filter panel let go of the rows before their owner frees them.
    ui->FltPanel->SetGrid(nullptr);
    ui->grdDirectory->SetDataSet(nullptr);
    // m_tblDirectory is a child object of the window and is deleted after this body, so the item
    // form has to release it here.
    if (m_itemForm)
        m_itemForm->SetDataSet(nullptr);
}

void TfrmDirectory::FormCreate()
{
    m_itemForm.reset();
    m_plugin.reset();
    m_readOnly = true;
    m_modified = false;
}

// In plug-in mode the rows belong to the plug-in and m_tblDirectory is not used. The result may be
// null before Setup, or between freeing and recreating the plug-in during an import.
TDataSet *TfrmDirectory::GetDataSet() const
{
    if (m_plugin)
        return m_plugin->GetDataSet();
    return m_tblDirectory;
}

TFiltereddxDBGrid &TfrmDirectory::Grid() const
{
    return *ui->grdDirectory;
}

TFltPanel &TfrmDirectory::FilterPanel() const
{
    return *ui->FltPanel;
}

bool TfrmDirectory::Setup(TDirectoryType kind)
{
    m_kind = kind;
    m_setup = FindDirectorySetup(kind);
    const TDirectoryRegistry &registry = DirectoryRegistry();
    // Requires the factory that fits the setup: a plug-in for plug-in kinds, an item form for the
    // others. setupPlugin and setupTable dereference the factory pointer without a check because
    // of this. On failure m_setup is null again, which the add, edit and delete handlers test for.
    if (!m_setup || (m_setup->Plugin ? !registry.FindPlugin(kind) : !registry.FindItemForm(kind))) {
        m_setup = nullptr;
        LogMsgBox(u"Неизвестный справочник"_s, this, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Read before the branches below, since the plug-in receives the flag and the table's caption
    // shows it.
    m_readOnly = !UserHasPermission(u"EDITDIRECTORY"_s);
    applyButtons(*m_setup);
    if (m_setup->Plugin)
        setupPlugin(*m_setup);
    else
        setupTable(*m_setup);
    if (!m_setup->SaveReminder.isEmpty()) {
        // Kept as a member because it stays until FormClose resets it.
        m_reminder =
            std::make_unique<TReminder>(this, m_setup->SaveReminder, ReminderSaveDirectoryText());
        m_reminder->Execute();
    }
    return true;
}

void TfrmDirectory::applyButtons(const TDirectorySetup &setup)
{
    ui->btAdd->setVisible(!setup.HideAdd);
    ui->btEdit->setVisible(!setup.HideEdit);
    ui->btDel->setVisible(!setup.HideDelete);
    ui->btnAddRoubleRequisitions->setVisible(setup.ShowAddRequisites);
    ui->btnAddCurrencyRequisitions->setVisible(setup.ShowAddRequisites);
    ui->btDependedDir->setVisible(setup.ShowDependedDir);
    ui->sepDepended->setVisible(setup.ShowDependedDir);
    ui->btnCopy->setVisible(setup.ShowCopy);
    ui->btnSentRequestCerts->setVisible(setup.ShowSendRequestCerts);
    ui->tbImport->setVisible(setup.ShowImport);
    // The import is supplied through the registry; without one the button stays visible where the
    // setup shows it, but cannot be pressed.
    ui->btImport->setEnabled(bool(DirectoryRegistry().ImportOwnerRequisitions));
    // A view-only directory loses the whole toolbar, whatever the settings of the single buttons
    // above.
    ui->ContextToolbar->setVisible(!setup.ViewOnly);
    ui->grdDirectory->setSelectionMode(setup.Grid.MultiSelect
                                           ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
}

void TfrmDirectory::setupPlugin(const TDirectorySetup &setup)
{
    m_plugin = (*DirectoryRegistry().FindPlugin(setup.Kind))();
    m_plugin->SetReadOnly(m_readOnly);
    bindPlugin();
}

// The plug-in's grid, rows and caption (also after an import made the plug-in anew).
void TfrmDirectory::bindPlugin()
{
    // The plug-in adjusts the window's own copy, so the setup's column list stays as it was and a
    // rebind after an import starts from it again.
    m_pluginGrid = m_setup->Grid;
    m_plugin->SetupGrid(m_pluginGrid);
    // The grid needs the rows before applyColumns, which looks up columns in the grid and sets
    // their widths.
    ui->grdDirectory->SetDataSet(m_plugin->GetDataSet());
    applyColumns(m_pluginGrid);
    // The plug-in names its window; the read-only mark is the table directories' own.
    QString caption;
    m_plugin->GetCaption(caption);
    setWindowTitle(caption);
}

// The order matters: the rows are opened before the grid and the lookup columns use their fields,
// and the computed columns exist before applyColumns asks which columns there are. The item form
// gets the data set last, when it is open.
void TfrmDirectory::setupTable(const TDirectorySetup &setup)
{
    QString caption = setup.Caption;
    if (m_readOnly)
        caption += u" [Только просмотр]"_s;
    setWindowTitle(caption);
    m_tblDirectory = new TSqlDataSet(this);
    m_tblDirectory->setObjectName(u"tblDirectory"_s);
    m_tblDirectory->SetConnectionName(DU()->Connection());
    // Edits stay in memory until the item form's ApplyUpdates writes them. That is what makes it
    // possible to cancel the whole session on closing, and why ChangeCount tells whether something
    // is pending.
    m_tblDirectory->SetCachedUpdates(true);
    FailBatchOnWriteError(*m_tblDirectory);
    if (!setup.WriteTable.isEmpty())
        m_tblDirectory->SetUpdateTable(setup.WriteTable);
    openRows();
    ui->grdDirectory->SetDataSet(m_tblDirectory);
    setupLookupColumns(setup);
    applyColumns(setup.Grid);
    m_itemForm = (*DirectoryRegistry().FindItemForm(setup.Kind))(this);
    m_itemForm->SetDataSet(m_tblDirectory);
}

// The names are read once into memory, so painting the grid reads no database.
void TfrmDirectory::setupLookupColumns(const TDirectorySetup &setup)
{
    if (setup.LookupColumns.isEmpty())
        return;
    m_lookupNames.clear();
    std::vector<TDataSetModel::TComputedColumn> computed;
    for (const TDirectorySetup::TLookupColumn &column : setup.LookupColumns) {
        // Maps trimmed codes to names. If the query returns a code twice, the later name replaces
        // the earlier one.
        QMap<QString, QString> names;
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(column.Sql);
        for (rows.First(); !rows.Eof(); rows.Next())
            names.insert(rows.Field(0)->AsString().trimmed(), rows.Field(1)->AsString());
        m_lookupNames.append(names);
        // The index is looked up once and reused for painting, so a later openRows has to return
        // the columns in the same order.
        const int codeField = m_tblDirectory->FieldByName(column.CodeField).Index();
        // The lambda keeps a position in m_lookupNames rather than a reference into it, since the
        // list still grows during this loop. A code that is not in the map shows as an empty cell.
        computed.push_back({column.FieldName, column.FieldName,
                            [this, at = m_lookupNames.size() - 1, codeField](int row) {
                                return m_lookupNames.at(at).value(
                                    m_tblDirectory->RowValue(row, codeField).toString().trimmed());
                            }});
    }
    ui->grdDirectory->DataModel()->SetComputedColumns(std::move(computed));
}

// A field of the rows or a computed column of the grid.
bool TfrmDirectory::hasColumn(const QString &fieldName) const
{
    TDataSet *dataSet = GetDataSet();
    return (dataSet && dataSet->FindField(fieldName)) ||
           ui->grdDirectory->ColumnOfField(fieldName) >= 0;
}

// Each column gets its share of what the grid can give them (its width less the row
// indicator and a vertical scroll bar), at least its caption's width.
void TfrmDirectory::applyColumns(const TDirectoryGrid &grid)
{
    TDataSet *dataSet = GetDataSet();
    TFiltereddxDBGrid &view = *ui->grdDirectory;
    if (!dataSet || !dataSet->Active())
        return;
    QList<const TDirectoryColumn *> shown;
    // Configured columns found neither in the rows nor among the computed ones are skipped, so one
    // setup can name columns that a query does not return.
    for (const TDirectoryColumn &column : grid.Columns)
        if (hasColumn(column.FieldName))
            shown.append(&column);
    // Everything is hidden first, so a field the setup does not name stays out of the grid.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        dataSet->Field(i)->Visible = false;
    for (const TDirectoryColumn *column : shown) {
        if (TField *field = dataSet->FindField(column->FieldName)) {
            field->Visible = true;
            field->DisplayLabel = column->Caption;
        }
    }
    // The grid model has to pick up the new visibility before ColumnOfField and SetColumn work
    // with its columns.
    view.DataModel()->RefreshColumns();
    // Applies style and layout now, because this can run before the window is shown, when the
    // grid's width would not yet be its real one.
    ensurePolished();
    if (layout())
        layout()->activate();
    // For a grid 800 wide with a row indicator of 20, a scroll bar of 16 and a frame of 1, this
    // gives 800 - 20 - 16 - 2 = 762.
    const int usable = view.width() - view.verticalHeader()->width() -
                       view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view) -
                       2 * view.frameWidth();
    int index = 0;
    for (const TDirectoryColumn *column : shown) {
        const TField *field = dataSet->FindField(column->FieldName);
        const int at = view.ColumnOfField(field ? field->FieldName() : column->FieldName);
        if (at < 0)
            continue;
        TGridColumn gridColumn = view.Column(at);
        gridColumn.Caption = column->Caption;
        // Counts just the columns found in the grid, so a skipped one leaves no gap in the order.
        gridColumn.Index = index++;
        // A share too narrow for its caption still shows the caption whole.
        const int share =
            int(std::ceil(double(std::max(usable, 0)) * column->WidthPercent / 100.0));
        const int captionWidth =
            view.horizontalHeader()->fontMetrics().horizontalAdvance(column->Caption) + 16;
        // A short code (an INN, a date) is not cut either: up to 14 characters of a text
        // field's size fit.
        const int size = field ? field->Size() : 0;
        // A field of size 5 gets room for 5 digits and one of size 40 for 14, plus a margin of 12.
        // Computed columns and fields without a size set no minimum here.
        const int valueWidth =
            size > 0 ? view.fontMetrics().horizontalAdvance(QString(std::min(size, 14), u'0')) + 12
                     : 0;
        // The widest of the three wins, so the columns together may exceed the grid's width. A
        // percentage of 0 gives width 0, with no minimum applied.
        gridColumn.Width =
            column->WidthPercent > 0 ? std::max({share, captionWidth, valueWidth}) : 0;
        view.SetColumn(gridColumn);
    }
    // A share of the whole client width, row indicator included, given after the others.
    const TDirectorySetup::TClientShare &wide = m_setup->ClientShare;
    // Looks among the fields alone, so a computed column cannot take this share. Running after the
    // loop, it replaces the width set there, minimums included.
    const TField *wideField =
        wide.FieldName.isEmpty() ? nullptr : dataSet->FindField(wide.FieldName);
    const int wideAt = wideField ? view.ColumnOfField(wideField->FieldName()) : -1;
    if (wideAt >= 0) {
        TGridColumn gridColumn = view.Column(wideAt);
        gridColumn.Width = qRound(view.contentsRect().width() * wide.Percent / 100.0);
        view.SetColumn(gridColumn);
    }
}

// The column of the table's rows named name (any case); names from outside become SQL only
// as the name of a column the rows have. Throws EDatabaseError for a name they do not have.
QString TfrmDirectory::columnName(const QString &name) const
{
    // Returns the spelling of the data set rather than the caller's, and this is what openRows
    // puts into the SQL.
    return m_tblDirectory->FieldByName(name.trimmed()).FieldName();
}

// The kind's rows, restricted by its fixed condition and the caller's key values, all bound:
// a quote or anything else in a code is a character of the value. Texts compare without
// regard to case and trailing blanks; noQuotes values are literals (numbers as numbers).
void TfrmDirectory::openRows()
{
    const TDirectorySetup &setup = *m_setup;
    // A query of the setup's own is wrapped as a derived table, so conditions can be added outside
    // it without knowing whether it already has a where clause.
    QString sql = setup.Sql.isEmpty() ? QString(u"select * from "_s + setup.Source)
                                      : QString(u"select * from ("_s + setup.Sql + u") d"_s);
    QStringList conditions;
    TParams &params = m_tblDirectory->Params();
    params.Clear();
    // Shared by both kinds of condition, so the parameters are named k0, k1 and so on without
    // repeats.
    int number = 0;
    // For column account_code and value "ab" this adds a condition that compares the upper-cased,
    // right-trimmed text of account_code with the upper-cased parameter k0, and binds "ab" to k0.
    const auto textCondition = [&](const QString &column, const QString &value) {
        const QString name = u"k%1"_s.arg(number++);
        conditions << u"upper(rtrim(cast(%1 as varchar))) = upper(:%2)"_s.arg(column, name);
        params.Set(name, value);
    };
    // Names and types of the key columns come from the open rows, so a filter needs rows that were
    // opened before. SetKeyFilter meets this by reopening a table that setupTable has already
    // opened.
    if (!m_keyFields.isEmpty() && m_tblDirectory->Active()) {
        for (int i = 0; i < m_keyFields.size(); ++i) {
            const QString column = columnName(m_keyFields[i]);
            const QString value = i < m_keyValues.size() ? m_keyValues[i] : QString();
            bool isInteger = false;
            const qlonglong integer = value.trimmed().toLongLong(&isInteger);
            bool isNumber = false;
            const double real = value.trimmed().toDouble(&isNumber);
            // With m_noQuotes, "12" on a numeric column is bound as the integer 12 and "12.5" as a
            // real. The same "12" on a text column, or a value that is not a number, goes through
            // the text comparison instead.
            if (m_noQuotes && isNumber &&
                IsNumericType(m_tblDirectory->FieldByName(column).DataType())) {
                const QString name = u"k%1"_s.arg(number++);
                conditions << u"%1 = :%2"_s.arg(column, name);
                // Whole numbers are bound as 64-bit integers, because a double cannot hold long
                // ones exactly.
                params.Set(name, isInteger ? QVariant(integer) : QVariant(real));
            } else {
                textCondition(column, value);
            }
        }
    }
    if (!conditions.isEmpty())
        sql += u" where "_s + conditions.join(u" and "_s);
    // Added just for a plain source table; "a;b" in IndexFields becomes "a,b". A setup with its
    // own query gets no order from here.
    if (setup.Sql.isEmpty() && !setup.IndexFields.isEmpty())
        sql += u" order by "_s + QString(setup.IndexFields).replace(u';', u',');
    m_tblDirectory->Close();
    m_tblDirectory->SetSQL(sql);
    m_tblDirectory->Open();
    // Repeated after each opening, so that the write targets and key flags are set on the fields
    // of the rows now open.
    if (!setup.WriteTable.isEmpty())
        WriteDataSetInto(*m_tblDirectory, setup.WriteTable, setup.WriteKey);
    // The fixed condition is applied to the rows in memory and not in the SQL, so it also holds
    // for rows changed or added later in the window.
    if (!setup.FixedFilter.isEmpty())
        m_tblDirectory->SetRestriction(FixedFilterRestriction(setup));
}

std::function<bool(TDataSet &)> FixedFilterRestriction(const TDirectorySetup &setup)
{
    QStringList fields;
    QStringList values;
    for (const auto &[field, value] : setup.FixedFilter) {
        fields << field;
        values << value;
    }
    // The lists are captured by value, so the returned function does not depend on the setup
    // staying alive. Passing false for noQuotes makes it compare texts, even for numeric fields.
    return [fields, values](TDataSet &rows) {
        return KeyFilterAccepts(rows, fields, values, false);
    };
}

// Finds the value by position in the caller's key filter, ignoring the case of the field name. The
// result is empty both for a field outside the filter and for one without a value.
QString TfrmDirectory::KeyValue(const QString &field) const
{
    for (int i = 0; i < m_keyFields.size() && i < m_keyValues.size(); ++i)
        if (m_keyFields[i].trimmed().compare(field, Qt::CaseInsensitive) == 0)
            return m_keyValues[i];
    return {};
}

bool TfrmDirectory::ReloadRows()
{
    // Reopening discards the rows in memory, so it is refused while cached changes are pending. A
    // plug-in directory has no table here and gets false as well.
    if (!m_tblDirectory || m_tblDirectory->ChangeCount() > 0)
        return false;
    openRows();
    applyColumns(m_setup->Grid);
    return true;
}

void TfrmDirectory::SetKeyFilter(const QString &keyFields, const QString &keyValues,
                                 bool noQuotes)
{
    // Splitting an empty string gives a list with one empty name, which would then be looked up as
    // a field; the check gives an empty list instead. "PERSON_CODE;ACCOUNT_CODE" with "P1;40"
    // pairs P1 with the person and 40 with the account.
    m_keyFields = keyFields.isEmpty() ? QStringList() : keyFields.split(u';');
    m_keyValues = keyValues.split(u';');
    m_noQuotes = noQuotes;
    if (m_tblDirectory) {
        openRows();
        applyColumns(m_setup->Grid);
        return;
    }
    // A plug-in's rows are its own: they are restricted on the client, apart from the record
    // filter that the quick-filter panel owns.
    TDataSet *dataSet = GetDataSet();
    if (!dataSet || m_keyFields.isEmpty())
        return;
    const QStringList fields = m_keyFields;
    const QStringList values = m_keyValues;
    // The lists are copied into the function because it outlives this call and is run for the rows
    // later.
    dataSet->SetRestriction([fields, values, noQuotes](TDataSet &rows) {
        return KeyFilterAccepts(rows, fields, values, noQuotes);
    });
}

// Returns true when the action is refused and the user has been told, so callers just return.
bool TfrmDirectory::refuseReadOnly()
{
    if (!m_readOnly)
        return false;
    ShowWarning(kNoRights, this);
    return true;
}

void TfrmDirectory::btAddClick(QAbstractButton *sender)
{
    TDataSet *dataSet = GetDataSet();
    // The quick-filter panel is cleared together with the data set's own filter, so the panel does
    // not go on showing a condition that no longer applies.
    if (m_setup && m_setup->OwnerList && dataSet && dataSet->Filtered()) {
        ShowWarning(u"При добавлении новой записи фильтр будет очищен!"_s, this);
        ui->FltPanel->ClearFilters();
        dataSet->SetFiltered(false);
        dataSet->SetFilter({});
    }
    if (refuseReadOnly() || !m_setup)
        return;
    if (m_plugin) {
        m_plugin->Add();
        return;
    }
    // For these two kinds no row is appended here; the item form is opened on the table as it
    // stands, and editRow lets them through even when the table is empty.
    if (m_kind != dtEntrustors && m_kind != dtKRVHSections) {
        m_tblDirectory->Append();
        for (const auto &[field, value] : m_setup->NewRowDefaults)
            if (TField *target = m_tblDirectory->FindField(field))
                target->SetValue(value);
        // Key values are written after the defaults and win where both name the same field. They
        // make the new row belong to the filtered set the window shows. A default for a field that
        // does not exist is skipped, whereas a key field has to exist.
        for (int i = 0; i < m_keyFields.size(); ++i)
            m_tblDirectory->FieldByName(m_keyFields[i].trimmed())
                .SetAsString(i < m_keyValues.size() ? m_keyValues[i] : QString());
    }
    editRow(sender);
}

void TfrmDirectory::btEditClick()
{
    editRow(ui->btEdit);
}

void TfrmDirectory::grdDirectoryDblClick()
{
    // Entrustors can be added or removed here, but a double click does not open an editor for
    // them.
    if (!m_setup || m_setup->ViewOnly || m_kind == dtEntrustors)
        return;
    editRow(ui->btEdit);
}

// The item form edits the current row; a cancelled edit is undone (errors of the undo are of
// no interest: the row stays as the user left it).
void TfrmDirectory::editRow(QAbstractButton *sender)
{
    if (refuseReadOnly() || !m_setup)
        return;
    if (m_plugin) {
        m_plugin->Edit(0);
        return;
    }
    // An empty table has nothing to edit, unless btAddClick has just started a new row or the kind
    // opens its form without one.
    if (!m_itemForm ||
        (m_tblDirectory->IsEmpty() && m_tblDirectory->State() != TDataSetState::Insert &&
         m_kind != dtEntrustors && m_kind != dtKRVHSections))
        return;
    // Both are taken before the form runs, since the form may post the row and change its state on
    // the way; afterwards neither could be told from the row itself.
    const TRecordSnapshot saved = SaveRecordToVariant(*m_tblDirectory);
    const bool adding = m_tblDirectory->State() == TDataSetState::Insert;
    if (m_itemForm->ExecuteFrom(sender)) {
        // The form may have posted the row already, so Post is called just for an edit that is
        // still open.
        if (m_tblDirectory->State() == TDataSetState::Edit ||
            m_tblDirectory->State() == TDataSetState::Insert)
            m_tblDirectory->Post();
        m_modified = true;
        return;
    }
    try {
        // The new row was not posted, so cancelling the insertion removes it completely.
        if (m_tblDirectory->State() == TDataSetState::Insert) {
            m_tblDirectory->Cancel();
        } else if (adding) {
            // The editor wrote the new row on its way (a sub-list needed its identifier): what
            // was written stays, rather than the empty row it started from.
            if (m_tblDirectory->State() == TDataSetState::Edit)
                m_tblDirectory->Cancel();
        } else {
            if (m_tblDirectory->State() == TDataSetState::Edit)
                m_tblDirectory->Cancel();
            // The form may have posted changes to an existing row, which Cancel cannot take back.
            // The saved values are therefore written over the row and posted if that opened an
            // edit.
            RestoreRecordChanges(*m_tblDirectory, saved);
            if (m_tblDirectory->State() == TDataSetState::Edit)
                m_tblDirectory->Post();
        }
    } catch (const Exception &) {
    }
}

void TfrmDirectory::btDelClick()
{
    if (refuseReadOnly() || !m_setup)
        return;
    if (!m_plugin && m_tblDirectory->IsEmpty())
        return;
    if (LogMsgBox(u"Вы уверены, что хотите удалить элемент справочника?"_s, this,
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Set after the confirmation, so answering "no" does not make the window ask about saving
    // later.
    m_modified = true;
    if (m_plugin) {
        m_plugin->Delete(0);
    } else if (m_kind == dtEntrustors) {
        // The person leaves the list of entrustors but stays a person.
        m_tblDirectory->Edit();
        m_tblDirectory->FieldByName(u"IS_ENTRUSTOR"_s).SetValue(u"N"_s);
        m_tblDirectory->Post();
    } else {
        m_itemForm->DeleteRecord();
    }
}

// Opens the directory one level down with the current row as its key filter: accounts for a
// person, sections for an account. Other kinds do nothing.
void TfrmDirectory::btDependedDirClick()
{
    if (!m_tblDirectory || m_tblDirectory->IsEmpty())
        return;
    const bool personKind = m_kind == dtDeponents || m_kind == dtClients || m_kind == dtEntrustors;
    if (!personKind && m_kind != dtAccounts)
        return;
    // Pending changes are saved before moving on. Refusing to save also cancels opening the other
    // directory.
    if (m_modified && !m_readOnly) {
        if (LogMsgBox(u"Сохранить изменения?"_s, this, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_itemForm->ApplyUpdates(*m_tblDirectory);
        m_modified = false;
    }
    const QString personCode = m_tblDirectory->FieldByName(u"PERSON_CODE"_s).AsString();
    if (personKind)
        ShowDirectory(dtAccounts, u"PERSON_CODE"_s, personCode);
    else
        ShowDirectory(dtSections, u"PERSON_CODE;ACCOUNT_CODE"_s,
                      personCode + u';' +
                          m_tblDirectory->FieldByName(u"ACCOUNT_CODE"_s).AsString());
}

void TfrmDirectory::btnCopyClick()
{
    if (m_kind != dtBankProps || !m_tblDirectory || m_tblDirectory->IsEmpty() || refuseReadOnly())
        return;
    // Bookmark and snapshot are taken before Append, which moves the current row away from the one
    // being copied.
    const TBookmark bookmark = m_tblDirectory->GetBookmark();
    const TRecordSnapshot saved = SaveRecordToVariant(*m_tblDirectory);
    m_tblDirectory->Append();
    // The listed fields are not copied, so the new row does not take over the source's identifier
    // or its bank and account details. proper_cod is cleared separately below.
    RestoreRecordExcept(*m_tblDirectory, saved,
                        {u"bank_prop_id"_s, u"bank_nm"_s, u"currency_code"_s, u"account"_s,
                         u"bic"_s});
    m_tblDirectory->FieldByName(u"proper_cod"_s).Clear();
    // The copy is edited as if the matching add button had been pressed: "R" in prop_curr selects
    // the rouble button, anything else the currency one.
    const bool rouble = GetVarFieldText(saved, u"prop_curr"_s) == u"R"_s;
    editRow(rouble ? ui->btnAddRoubleRequisitions : ui->btnAddCurrencyRequisitions);
    // Goes back to the source row after the editor closes, whether the copy was saved or
    // cancelled, provided that the row still exists.
    if (m_tblDirectory->BookmarkValid(bookmark))
        m_tblDirectory->GotoBookmark(bookmark);
}

void TfrmDirectory::btImportClick()
{
    const auto &import = DirectoryRegistry().ImportOwnerRequisitions;
    if (m_kind != dtOwnerList || m_readOnly || !m_plugin || !import)
        return;
    // The plug-in is freed below and its unsaved changes would go with it, so they are saved first
    // or the import is called off.
    if (IsModified()) {
        if (!AskYes(u"Для продолжения надо сохранить изменения. Сохраняем?"_s, this))
            return;
        m_plugin->ApplyChanges();
        m_modified = false;
    }
    LogInfoMsg(u"При импорте укажите файл с реквизитами инвесторов, сформированный в ПО\n "
               u"\"Перлинг\" (файл dbf)."_s,
               this);
    // The grid lets go of the plug-in's rows before the plug-in is freed.
    ui->FltPanel->SetGrid(nullptr);
    ui->grdDirectory->SetDataSet(nullptr);
    m_plugin.reset();
    // Builds a new plug-in that reads the rows afresh and repeats what setupPlugin and ShowWindow
    // did for the first one: read-only flag, window, grid and filter panel.
    const auto rebind = [this] {
        m_plugin = (*DirectoryRegistry().FindPlugin(m_kind))();
        m_plugin->SetReadOnly(m_readOnly);
        m_plugin->SetWindow(this);
        bindPlugin();
        ui->FltPanel->SetGrid(ui->grdDirectory);
    };
    // The plug-in is recreated on failure too, because the window stays open and its handlers rely
    // on having one. The error then goes on to the caller.
    try {
        import();
    } catch (...) {
        rebind();
        throw;
    }
    rebind();
}

void TfrmDirectory::btnSentRequestCertsClick()
{
    if (!UserHasPermission(u"SENDRECIEVEDOCS"_s)) {
        ShowWarning(kNoRights, this);
        return;
    }
    // Declining to save, or having nothing to save, does not stop the request; it is sent either
    // way.
    if (IsModified() && !m_readOnly && AskYes(kSaveQuestion, this))
        SaveChanges();
    SendRequest(int(TRequestKind::Certificates));
}

// The window's own flag comes first. After that a plug-in's answer is final, while a table counts
// as changed if either the item form or the cached updates say so.
bool TfrmDirectory::IsModified() const
{
    if (m_modified)
        return true;
    if (m_plugin)
        return m_plugin->IsModified();
    if (m_itemForm && m_itemForm->IsModified())
        return true;
    return m_tblDirectory && m_tblDirectory->ChangeCount() > 0;
}

// The flag is cleared after the write, so a save that throws leaves the window marked as changed.
void TfrmDirectory::SaveChanges()
{
    if (m_plugin)
        m_plugin->ApplyChanges();
    else if (m_itemForm && m_tblDirectory)
        m_itemForm->ApplyUpdates(*m_tblDirectory);
    m_modified = false;
}

void TfrmDirectory::cancelChanges()
{
    if (m_plugin)
        m_plugin->CancelChanges();
    else if (m_itemForm && m_tblDirectory)
        m_itemForm->CancelUpdates(*m_tblDirectory);
    else if (m_tblDirectory)
        m_tblDirectory->CancelUpdates();
    m_modified = false;
}

void TfrmDirectory::FormClose(int result)
{
    m_reminder.reset();
    if (!IsModified() || m_readOnly)
        return;
    // Closing with OK saves without asking. Other ways of closing ask first, and "no" drops the
    // changes.
    if (result == QDialog::Accepted || AskYes(kSaveQuestion, this))
        SaveChanges();
    else
        cancelChanges();
}

// A failed save still closes the window (the batch stays unsaved); ShowWindow throws it.
void TfrmDirectory::done(int result)
{
    try {
        FormClose(result);
    } catch (...) {
        // QDialog::done has to be reached for the dialog to close, and an exception must not
        // travel through Qt's event loop. It is kept here until exec has returned.
        m_closeError = std::current_exception();
    }
    QDialog::done(result);
}

void TfrmDirectory::placeBelowActive()
{
    QWidget *active = QApplication::activeWindow();
    // The position is adjusted just when another directory or an item editor is the active window;
    // otherwise the window stays where it is.
    if (!active || active == this ||
        !(qobject_cast<TfrmDirectory *>(active) || qobject_cast<TfrmDirectoryItemBase *>(active)))
        return;
    const QRect screen = (active->screen() ? active->screen() : QApplication::primaryScreen())
                             ->geometry();
    // On a 1920 by 1080 screen the offset is 38 and 21, so a window opened from one at 100, 100
    // goes to 138, 121. That keeps the edges of the window underneath visible.
    int left = active->x() + screen.width() / 50;
    int top = active->y() + screen.height() / 50;
    // At 1000 by 800 on that screen, left is limited to 920 and top to 1080 - 800 - 40 = 240. A
    // window larger than the screen starts at 0.
    left = std::max(0, std::min(left, screen.width() - width()));
    top = std::max(0, std::min(top, screen.height() - height() - 40));
    move(left, top);
}

// Runs after Setup, so stored widths replace those applyColumns worked out. A failure here is
// ignored, since the window can open with the computed layout.
void TfrmDirectory::restoreLayout()
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(DirectoryTypeName(m_kind));
        store->Load();
        ApplyStoredGeometry(*this, *store);
        TFiltereddxDBGrid &grid = *ui->grdDirectory;
        // Widths are stored by position, so they are used just when the number of columns is still
        // the same; otherwise they could land on the wrong columns.
        if (store->HasColumns() && store->GetColumnCount() == grid.ColumnCount()) {
            for (int i = 0; i < grid.ColumnCount(); ++i) {
                TGridColumn column = grid.Column(i);
                column.Width = store->GetColumnWidth(i);
                grid.SetColumn(column);
            }
        }
    } catch (const Exception &) {
    }
}

// Writes what restoreLayout reads, under the same directory type name. Widths go in as one list in
// column order, such as "120,80,200". A failure is ignored, so it does not hide the result of
// closing the window.
void TfrmDirectory::saveLayout()
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(DirectoryTypeName(m_kind));
        store->Load();
        StoreGeometry(*this, *store);
        const TFiltereddxDBGrid &grid = *ui->grdDirectory;
        QStringList widths;
        for (int i = 0; i < grid.ColumnCount(); ++i)
            widths << QString::number(grid.Column(i).Width);
        store->SetColumnCount(grid.ColumnCount());
        store->SetColumnWidths(widths.join(u','));
        store->Save();
    } catch (const Exception &) {
    }
}

bool TfrmDirectory::ShowWindow()
{
    placeBelowActive();
    restoreLayout();
    // The panel needs the grid before the filter values below can be set on its columns.
    ui->FltPanel->SetGrid(ui->grdDirectory);
    if (m_filterPairs.size() > 1) {
        // m_filterPairs is a flat list of names and values in turn. With the entries "inn", "77"
        // and "name", the first pair is applied and the name left without a value is ignored, as
        // are columns the grid does not have.
        for (int i = 0; i + 1 < m_filterPairs.size(); i += 2)
            if (ui->grdDirectory->ColumnOfField(m_filterPairs[i]) >= 0)
                ui->FltPanel->SetFilterValue(m_filterPairs[i], m_filterPairs[i + 1]);
    }
    if (m_plugin) {
        m_plugin->SetWindow(this);
        // The plug-in can refuse to open. The dialog is then not run, the layout is not saved, and
        // the caller gets false.
        if (!m_plugin->BeforeShow())
            return false;
    }
    exec();
    saveLayout();
    // Thrown after the layout has been saved, so a failed save of the rows does not lose it. The
    // member is emptied first, so the same error is not thrown again by a later call.
    if (m_closeError)
        std::rethrow_exception(std::exchange(m_closeError, nullptr));
    return true;
}

QWidget *TDirectory::EditorParent() const
{
    // Until SetWindow has been called the plug-in has no window of its own, and the active one
    // serves as parent.
    return m_window ? static_cast<QWidget *>(m_window) : QApplication::activeWindow();
}

} // namespace tarn
