/*
 * Edits one general agreement together with two dependent tables: its participants and the transit
 * order types tied to it for roubles and for currency. The dependent rows sit in cached batches
 * opened once per form, so the participant dialog and the save checks change them in memory, and
 * ApplyUpdates writes them with the agreement in one transaction. m_oldCode is the code the
 * dependent rows currently carry; it drives the participants filter and moves on when a renamed
 * agreement is saved. An agreement whose code starts with a digit is shown read-only.
 */
#include "agreement_items.h"

#include "ui_tranzit_agr_text_item.h"
#include "ui_trzt_agr_pers_item.h"

#include <directories/window/directory_form.h>
#include <documents/lookups/text_helpers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_apply.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <shell/viewers/word_documents.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/grid/filtered_grid.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Values of relation_type. An agreement has one row at most for each, because writeRelation looks
// for the row before it appends.
const QString kRouble = u"RUB"_s;
const QString kCurrency = u"CUR"_s;

// Active transit order types but the untyped one.
const QString kTransitOrderTypes =
    u"SELECT oc.order_type_id, oc.ORDER_NAME\r\n"
    u"FROM order_codes AS oc INNER JOIN order_descriptors AS od ON oc.order_type_id = "
    u"od.order_type_id\r\n"
    u"WHERE od.isactive = 'Y'\r\n"
    u"and oc.doc_type = 'TRANZIT'\r\n"
    u"and oc.order_type_id <> 'QVT0STND'\r\n"
    u"ORDER BY oc.order_type_id"_s;

// A batch of one of the agreement's tables on the main connection; a row that cannot be
// written fails the whole save.
TSqlDataSet *openBatch(QObject *owner, const QString &sql, const QString &table,
                       const QString &keyFields)
{
    auto *rows = new TSqlDataSet(owner);
    rows->SetConnectionName(DU()->Connection());
    rows->SetSQL(sql);
    // With cached updates Post and Delete stay in memory until WriteUpdates, which is what lets
    // CancelUpdates drop them.
    rows->SetCachedUpdates(true);
    FailBatchOnWriteError(*rows);
    rows->Open();
    WriteDataSetInto(*rows, table, keyFields);
    return rows;
}

// True while the current row has an open edit or insert, that is, when its fields may be set and
// Post or Cancel has something to act on.
bool editing(const TDataSet &rows)
{
    return rows.State() == TDataSetState::Edit || rows.State() == TDataSetState::Insert;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// General agreement

TTranzit_Agr_Text_EditF::TTranzit_Agr_Text_EditF(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TTranzit_Agr_Text_EditF>())
    , agr_pers(nullptr)
    , agr_order_rel(nullptr)
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Генеральное соглашение"_s);
    KeyFields = u"agrement_code"_s;
    TFieldBinder &source = DataSource();
    source.Bind(ui->edAgrCode, u"agrement_code"_s);
    source.Bind(ui->DBEdit2, u"name"_s);
    source.Bind(ui->meComment, u"comment"_s);
    // Typing is switched off so that a type comes from the query's list and not from free text.
    for (TDBCodeEdit *edit : {ui->order_rur, ui->order_cur}) {
        edit->setReadOnly(true);
        edit->SetSQLText(kTransitOrderTypes);
    }
    SetupCodeNameLookup(*ui->order_rur, u"order_type_id"_s, u"order_name"_s,
                        u"Типы транзитных документов"_s, ui->edOrderRurName);
    SetupCodeNameLookup(*ui->order_cur, u"order_type_id"_s, u"order_name"_s,
                        u"Типы транзитных документов"_s, ui->edOrderCurName);
    // Uses clicked, not toggled: setChecked in FormShow does not emit it, so showing an agreement
    // does not put its row into edit.
    connect(ui->cbStatus, &QCheckBox::clicked, this, [this](bool checked) {
        TDataSet *rows = DataSource().DataSet();
        if (rows && (editing(*rows) || EnsureEditState(*rows)))
            rows->FieldByName(u"status"_s).SetValue(checked ? u"A"_s : u"S"_s);
    });
    connect(ui->meComment, &QPlainTextEdit::textChanged, this, [this] {
        // The column holds 128 characters.
        const QString text = ui->meComment->toPlainText();
        // setPlainText emits textChanged again, and the nested call stops here because the text
        // now fits: 130 pasted characters are cut to 128, and 128 is not above the limit. The
        // cursor is moved because setPlainText returns it to the start.
        if (text.size() > 128) {
            ui->meComment->setPlainText(text.left(128));
            ui->meComment->moveCursor(QTextCursor::End);
        }
    });
    connect(ui->btnNew, &QPushButton::clicked, this, &TTranzit_Agr_Text_EditF::btnNewClick);
    connect(ui->bt_Add, &QPushButton::clicked, this, [this] { bt_EditClick(true); });
    connect(ui->bt_Edit, &QPushButton::clicked, this, [this] { bt_EditClick(false); });
    connect(ui->grdPersons, &QTableView::doubleClicked, this, [this] { bt_EditClick(false); });
    connect(ui->bt_Del, &QPushButton::clicked, this, &TTranzit_Agr_Text_EditF::bt_DelClick);
    FormCreate();
}

TTranzit_Agr_Text_EditF::~TTranzit_Agr_Text_EditF() = default;

// Reads the row, not the edit box, so text just typed counts only after UpdateRecord. Empty when
// no data set is attached.
QString TTranzit_Agr_Text_EditF::code() const
{
    const TDataSet *rows = DataSource().DataSet();
    return rows ? rows->FieldByName(u"agrement_code"_s).AsString() : QString();
}

// Valid only after openBatches has run, from FormShow or DeleteRecord; the pointer is null before
// that.
TDataSet &TTranzit_Agr_Text_EditF::Participants() const
{
    return *agr_pers;
}

// The participants (their names shown, never written) and the type relations, opened once
// for the window's life: their pending changes are saved with the agreements.
void TTranzit_Agr_Text_EditF::openBatches()
{
    // A second call must not reopen the batches, or pending changes would be lost.
    if (agr_pers)
        return;
    agr_pers = openBatch(this,
                         u"select a.agrement_code, a.person_code, p.short_name, a.commentary\r\n"
                         u"from trzt_agr_contragents a\r\n"
                         u"left join persons p on a.person_code = p.person_code\r\n"_s,
                         u"trzt_agr_contragents"_s, u"agrement_code;person_code"_s);
    // short_name comes from the joined persons table; without an origin it stays out of what is
    // written to trzt_agr_contragents, though the participant dialog sets it for the grid.
    agr_pers->FieldByName(u"short_name"_s).Origin.clear();
    // The query loads the participants of all agreements, and this filter narrows the grid to one.
    // An agreement not yet coded shows the rows whose code is empty.
    agr_pers->SetOnFilterRecord([this](TDataSet &rows) {
        return rows.FieldByName(u"agrement_code"_s).AsString() == m_oldCode;
    });
    agr_order_rel = openBatch(this, u"select * from trzt_agr_order_rel"_s,
                              u"trzt_agr_order_rel"_s, u"agrement_code;order_type_id"_s);
    ui->grdPersons->SetDataSet(agr_pers);
    const std::pair<QString, QString> columns[] = {{u"person_code"_s, u"Депозитарный код"_s},
                                                   {u"short_name"_s, u"Наименование"_s},
                                                   {u"commentary"_s, u"Комментарий"_s}};
    int index = 0;
    for (const auto &[field, caption] : columns) {
        // The local column is a copy: nothing changes in the grid until SetColumn hands it back.
        TGridColumn column = ui->grdPersons->Column(ui->grdPersons->ColumnOfField(field));
        column.Caption = caption;
        column.Width = field == u"short_name"_s ? 220 : 130;
        column.Index = index++;
        ui->grdPersons->SetColumn(column);
    }
    TGridColumn hidden =
        ui->grdPersons->Column(ui->grdPersons->ColumnOfField(u"agrement_code"_s));
    hidden.Visible = false;
    ui->grdPersons->SetColumn(hidden);
}

// btnNew is not among the controls disabled here, so the text of a read-only agreement can still
// be opened.
void TTranzit_Agr_Text_EditF::setEditable(bool editable)
{
    for (QLineEdit *edit : {ui->edAgrCode, ui->DBEdit2})
        SetControlLook(edit, editable ? TControlLook::Required : TControlLook::ReadOnly);
    for (QWidget *control :
         {static_cast<QWidget *>(ui->edAgrCode), static_cast<QWidget *>(ui->DBEdit2),
          static_cast<QWidget *>(ui->cbStatus), static_cast<QWidget *>(ui->meComment),
          static_cast<QWidget *>(ui->bt_Add), static_cast<QWidget *>(ui->bt_Edit),
          static_cast<QWidget *>(ui->bt_Del)})
        control->setEnabled(editable);
    for (TDBCodeEdit *edit : {ui->order_rur, ui->order_cur}) {
        edit->setEnabled(editable);
        SetControlLook(edit, editable ? TControlLook::Editable : TControlLook::ReadOnly);
    }
}

bool TTranzit_Agr_Text_EditF::Execute()
{
    // Runs on every way out, exceptions included, so a read-only agreement does not leave the
    // controls disabled for the next one shown.
    const auto enable = qScopeGuard([this] {
        setEditable(true);
        ui->pgBody->setCurrentWidget(ui->pgForm);
    });
    return TfrmDirectoryItemBase::Execute();
}

void TTranzit_Agr_Text_EditF::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    TDataSet &rows = *DataSource().DataSet();
    m_depository = StartsWithDigit(code());
    openBatches();
    // Has to be set before the filter is switched on and before showTypes, since both find their
    // rows by it.
    m_oldCode = code();
    agr_pers->SetFiltered(false); // the filter reads the code anew
    agr_pers->SetFiltered(true);
    // Done before the check box is set below, so a new agreement opens as active.
    if (rows.State() == TDataSetState::Insert && rows.FieldByName(u"status"_s).IsNull())
        rows.FieldByName(u"status"_s).SetValue(u"A"_s);
    ui->cbStatus->setChecked(rows.FieldByName(u"status"_s).AsString() == u"A"_s);
    showTypes();
    setEditable(!m_depository);
}

void TTranzit_Agr_Text_EditF::showTypes()
{
    const std::pair<QString, TDBCodeEdit *> edits[] = {{kRouble, ui->order_rur},
                                                        {kCurrency, ui->order_cur}};
    for (const auto &[relation, edit] : edits) {
        // Cleared first, so an agreement without this relation does not keep the type of the one
        // shown before. UpdateName runs in both cases to keep the name in step with the code.
        edit->clear();
        if (agr_order_rel->Locate(u"agrement_code;relation_type"_s,
                                  QVariantList{m_oldCode, relation}))
            edit->setText(agr_order_rel->FieldByName(u"order_type_id"_s).AsString());
        edit->UpdateName();
    }
}

// The text is edited in the desktop's application while the form waits behind its notice.
void TTranzit_Agr_Text_EditF::btnNewClick()
{
    TDataSet &rows = *DataSource().DataSet();
    DataSource().UpdateRecord();
    // A read-only agreement is opened without putting its row into edit.
    if (!m_depository && !editing(rows))
        EnsureEditState(rows);
    ui->pgBody->setCurrentWidget(ui->pgWaiting);
    const auto show = qScopeGuard([this] { ui->pgBody->setCurrentWidget(ui->pgForm); });
    EditWordDocumentField(rows, u"file_text"_s, u"ELAP.doc"_s, m_depository, false, false, true);
}

void TTranzit_Agr_Text_EditF::CheckBeforeSave(QString &errorText)
{
    // The checks below read the row, so what was typed must reach it first.
    DataSource().UpdateRecord();
    if (m_depository) {
        writeRelations();
        return;
    }
    const TDataSet &rows = *DataSource().DataSet();
    const QString rur = ui->order_rur->text().trimmed();
    const QString cur = ui->order_cur->text().trimmed();
    // The first failing test gives the message. When the two types are compared at least one is
    // filled, so a single type passes and the same type in both is refused: the relations are
    // keyed by agreement and order type, and two such rows would share a key.
    if (code().trimmed().isEmpty())
        errorText = u"Укажите код соглашения!"_s;
    else if (StartsWithDigit(code()))
        errorText = u"Код соглашения не должен начинаться с цифры!"_s;
    else if (rows.FieldByName(u"name"_s).AsString().trimmed().isEmpty())
        errorText = u"Укажите описание!"_s;
    else if (rur.isEmpty() && cur.isEmpty())
        errorText = u"Укажите тип транзитного документа!"_s;
    else if (rur == cur)
        errorText = u"Рублевый и валютный макеты не должны совпадать!"_s;
    else if (rows.FieldByName(u"file_text"_s).IsNull() ||
             rows.FieldByName(u"file_text"_s).AsBytes().isEmpty())
        errorText = u"Введите сам текст генерального соглашения!"_s;
    if (!errorText.isEmpty())
        return;
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
    // Relations are written only once the base checks pass too, so a refused save leaves the
    // batches untouched.
    if (errorText.isEmpty())
        writeRelations();
}

// The agreement's type relations and participants follow its code, in the batches.
void TTranzit_Agr_Text_EditF::writeRelations()
{
    if (m_depository || !agr_order_rel)
        return;
    // Relations go first, while m_oldCode still finds them. Renaming "A1" to "B2" locates the row
    // of "A1" and "RUB" and stores "B2" in it; then the participants are moved, and m_oldCode
    // becomes "B2" last.
    writeRelation(kRouble, ui->order_rur->text().trimmed());
    writeRelation(kCurrency, ui->order_cur->text().trimmed());
    const QString current = code();
    if (current == m_oldCode)
        return;
    // With the filter on, a row would drop out of view as soon as its code changed.
    agr_pers->SetFiltered(false);
    // Each pass takes one row away from the old code, so the loop ends. It relies on the return
    // above: with equal codes it would find the same row forever.
    while (agr_pers->Locate(u"agrement_code"_s, m_oldCode)) {
        agr_pers->Edit();
        agr_pers->FieldByName(u"agrement_code"_s).SetValue(current);
        agr_pers->Post();
    }
    // Set before the filter returns, so the moved rows stay visible and a repeated save looks for
    // them under the new code.
    m_oldCode = current;
    agr_pers->SetFiltered(true);
}

// An empty type leaves no relation: a row keyed by an empty type would be written otherwise.
void TTranzit_Agr_Text_EditF::writeRelation(const QString &relation, const QString &orderType)
{
    // Looks under the old code while the fields below get the current one, so a rename updates the
    // row instead of adding a second. Locate leaves the cursor on the row found, which Delete and
    // Edit then act on.
    const bool found = agr_order_rel->Locate(u"agrement_code;relation_type"_s,
                                             QVariantList{m_oldCode, relation});
    if (orderType.isEmpty()) {
        if (found)
            agr_order_rel->Delete();
        return;
    }
    if (found)
        agr_order_rel->Edit();
    else
        agr_order_rel->Append();
    agr_order_rel->FieldByName(u"order_type_id"_s).SetValue(orderType);
    agr_order_rel->FieldByName(u"agrement_code"_s).SetValue(code());
    agr_order_rel->FieldByName(u"relation_type"_s).SetValue(relation);
    agr_order_rel->Post();
}

void TTranzit_Agr_Text_EditF::ApplyUpdates(TDataSet &dataSet)
{
    // The agreement comes first, then participants and relations, and they are written in that
    // order. The batches are absent if nothing has opened them yet.
    QList<TDataSet *> sets{&dataSet};
    if (agr_pers)
        sets << agr_pers << agr_order_rel;
    WriteDataSetsInOneTransaction(sets, [&sets] {
        for (TDataSet *set : sets)
            set->WriteUpdates();
    });
}

void TTranzit_Agr_Text_EditF::CancelUpdates(TDataSet &dataSet)
{
    TfrmDirectoryItemBase::CancelUpdates(dataSet);
    if (agr_pers) {
        // The batches span all agreements, so this drops every pending participant and relation
        // change, not just those of the agreement shown.
        agr_pers->CancelUpdates();
        agr_order_rel->CancelUpdates();
    }
}

void TTranzit_Agr_Text_EditF::DeleteRecord()
{
    TDataSet *rows = DataSource().DataSet();
    if (!rows)
        return;
    // Copied now, because after the base deletion code() would no longer read this agreement's
    // row.
    const QString agreement = code();
    // A row still being inserted has nothing stored, so neither refusal applies to it. Both
    // refusals rely on AbortWithMessage not returning.
    if (rows->State() != TDataSetState::Insert) {
        if (StartsWithDigit(agreement))
            AbortWithMessage(u"Генеральные соглашения ЖВТ не подлежат удалению! Измените "
                             u"статус, если не хотите использовать."_s);
        const QVariant first = GetSQLValueFmt(
            u"select min(tranzit_doc_id) from tranzit_doc_agr_sell where agrement_code = :code"_s,
            {{u"code"_s, agreement}});
        // Without documents min() gives null, which toLongLong turns into 0, and the deletion goes
        // on; a smallest id of 17 stops it.
        if (first.toLongLong() > 0)
            AbortWithMessage(u"Существуют документы, соответствующие Генеральному соглашению! "
                             u"Измените статус, если не хотите использовать."_s);
    }
    TfrmDirectoryItemBase::DeleteRecord();
    // Deletion may come before the form was ever shown, so the batches are opened here if needed.
    // The filter is switched off because m_oldCode may belong to another agreement and hide the
    // rows sought; FormShow switches it on again.
    openBatches();
    agr_pers->SetFiltered(false);
    for (TSqlDataSet *batch : {agr_pers, agr_order_rel})
        while (batch->Locate(u"agrement_code"_s, agreement))
            batch->Delete();
}

void TTranzit_Agr_Text_EditF::bt_EditClick(bool add)
{
    // Covers a dialog closed without its buttons: the row left open is cancelled, and an appended
    // one disappears. After OK the row is already posted and this does nothing.
    const auto cancel = qScopeGuard([this] {
        if (editing(*agr_pers))
            agr_pers->Cancel();
    });
    if (add) {
        // Under the code shown: a renamed code moves the rows when the form is saved.
        agr_pers->Append();
        agr_pers->FieldByName(u"agrement_code"_s).SetValue(m_oldCode);
    } else if (agr_pers->IsEmpty()) {
        return;
    }
    TDirectory_Trzt_Agr_PersF dialog(*agr_pers, this);
    dialog.exec();
}

void TTranzit_Agr_Text_EditF::bt_DelClick()
{
    if (agr_pers->IsEmpty() || !AskYes(u"Удалять запись?"_s, this))
        return;
    // Removes the row from the cached batch; the table itself changes when the agreement is saved.
    agr_pers->Delete();
}

// ---------------------------------------------------------------------------------------------
// A participant of an agreement

TDirectory_Trzt_Agr_PersF::TDirectory_Trzt_Agr_PersF(TDataSet &rows, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TDirectory_Trzt_Agr_PersF>())
    , m_rows(rows)
    , m_source(new TFieldBinder(nullptr, this))
{
    ui->setupUi(this);
    SetupCodeNameLookup(*ui->cePersonCode, u"person_code"_s, u"short_name"_s, u"Депоненты"_s,
                        ui->edPersonName);
    ui->cePersonCode->SetSQLText(u"select * from q_persons"_s);
    SetControlLook(ui->cePersonCode, TControlLook::Required);
    m_source->BindControl(ui->cePersonCode, u"person_code"_s);
    m_source->Bind(ui->edCommentary, u"commentary"_s);
    // Attached after both controls are bound; UpdateName follows because it needs the code already
    // shown.
    m_source->SetDataSet(&m_rows);
    ui->cePersonCode->UpdateName();
    connect(ui->BtnOK, &QPushButton::clicked, this, &TDirectory_Trzt_Agr_PersF::BtnOKClick);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TDirectory_Trzt_Agr_PersF::BitBtn2Click);
}

TDirectory_Trzt_Agr_PersF::~TDirectory_Trzt_Agr_PersF() = default;

void TDirectory_Trzt_Agr_PersF::BtnOKClick()
{
    // Brings the controls' text into the row before the code is tested. On an empty code the
    // dialog stays open with the row still unposted.
    m_source->UpdateRecord();
    if (m_rows.FieldByName(u"person_code"_s).AsString().trimmed().isEmpty()) {
        ShowWarning(u"Обязательное поле \"Депозитарный код\" должно быть заполнено"_s,
                    ui->cePersonCode);
        return;
    }
    // An existing row opened and left unchanged is not in edit, so there is nothing to post.
    if (editing(m_rows)) {
        // The name is looked up again before it is copied, so the grid shows the one that belongs
        // to the code.
        ui->cePersonCode->UpdateName();
        m_rows.FieldByName(u"short_name"_s).SetValue(ui->edPersonName->text());
        m_rows.Post();
    }
    accept();
}

void TDirectory_Trzt_Agr_PersF::BitBtn2Click()
{
    // Reverts the row before closing, so the guard in bt_EditClick finds nothing left to cancel.
    if (editing(m_rows))
        m_rows.Cancel();
    reject();
}

} // namespace tarn
