/*
 * Runs the dialog that puts a client from the directory into an owner list or changes one already
 * there. In Add mode the chosen code and account are held in the edits until ApplyChoice writes
 * them to the model's shareholder row, on leaving the first page or on saving. In Change mode the
 * client is fixed, and three switches each take one part of the data either from the directory or
 * from the registered client's snapshot. The model's current shareholder row is the shared state,
 * so code that moves its cursor must put it back. A check-only dialog runs the checks on the model
 * without binding its edits.
 */
#include "ol_select_from_directory.h"

#include "ui_ol_select_from_directory.h"

#include "ol_all_sec_balances.h"
#include "ol_anketa.h"
#include "ol_blocked_lists.h"
#include "ol_client_checks.h"
#include "ol_client_frames.h"
#include "ol_sec_balances.h"

#include <directories/bank/bank_requisites_frames.h>
#include <directories/window/show_directory.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_values.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/forms/wait_cursor.h>

#include <QAbstractButton>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The shareholder row's rouble payment fields (what ClearShareholderBankProps empties).
const QStringList kPaymentFields = {u"pay_name"_s,  u"pay_inn"_s,        u"pay_add_info"_s,
                                    u"bank_name"_s, u"bank_city"_s,      u"ruic"_s,
                                    u"bank_corr_code"_s, u"pay_account_code"_s,
                                    u"authorization_info"_s};
// What a change block's entry keeps of its own when the registered questionnaire comes back.
const QStringList kOwnRowFields = {u"account_type"_s,     u"account_code"_s,
                                   u"shareholder_code"_s, u"change_anket"_s,
                                   u"change_bank_prop"_s, u"change_quantity"_s};

// base's row with the named fields taken from from.
TRecordSnapshot mergedRow(const TRecordSnapshot &base, const TRecordSnapshot &from,
                          const QStringList &names)
{
    // The result keeps base's set and order of fields. A name missing from either snapshot is
    // skipped, so base's value stays.
    QList<QVariant> values = base.Values();
    for (const QString &name : names) {
        const int to = base.IndexOf(name);
        const int at = from.IndexOf(name);
        if (to >= 0 && at >= 0)
            values[to] = from.Value(at);
    }
    return TRecordSnapshot(values, base.Names());
}

// A closed or empty dataset and a missing field all give an empty string, which callers cannot
// tell from a blank value. The trimming matters where the result is compared with the trimmed text
// of an edit.
QString fieldText(const TDataSet &set, const QString &name)
{
    const TField *field = set.Active() && !set.IsEmpty() ? set.FindField(name) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

// Whether the notice's format rules keep the current shareholder's add_info empty.
bool addInfoNotUsed(TDBOrder62 &model)
{
    return model.GetFormatRules()
        .GetNotUsedFieldsOfShareholder(model.GetDataSet(TDBOrder62::dsShareholders))
        .contains(u"add_info"_s, Qt::CaseInsensitive);
}

// The order must match the edits arrays in requiredFilled and CheckBeforeSave, which pick the
// caption by the same index.
const QString kRequiredCodes[] = {u"Код клиента"_s, u"Тип счета депо"_s, u"Номер счета депо"_s};

const QString kChangeKindMessage =
    u"Необходимо выбрать тип изменений реквизитов владельца, нажав на кнопки \"Из "
    "справочника\"/\"Изменить\""_s;

} // namespace

// Starts from the kept pack and puts back what belongs to the current entry: its codes, change
// flags, payment fields, balances and bank details. Everything else, the questionnaire above all,
// comes from kept. Without the payment fields and balances put back, undoing the questionnaire
// would also undo the other two switches.
void SetShareholderAnketData(TDBOrder62 &model, const TShareholderPack &kept)
{
    const TShareholderPack current = model.GetShareholderData();
    TShareholderPack pack = kept;
    pack.Row = mergedRow(kept.Row, current.Row, kOwnRowFields + kPaymentFields);
    pack.Balances = current.Balances;
    pack.BankProps = current.BankProps;
    model.SetShareholderData(pack);
}

// The reverse of SetShareholderAnketData: the current pack is the base, and just the payment
// fields and bank details come from kept, so the questionnaire and the balances survive.
void SetShareholderAccountData(TDBOrder62 &model, const TShareholderPack &kept)
{
    TShareholderPack pack = model.GetShareholderData();
    pack.Row = mergedRow(pack.Row, kept.Row, kPaymentFields);
    pack.BankProps = kept.BankProps;
    model.SetShareholderData(pack);
}

void SetSecBalancesData(TDBOrder62 &model, const TShareholderPack &kept)
{
    // The current pack is read whole and written back whole, with nothing but the balances
    // exchanged.
    TShareholderPack pack = model.GetShareholderData();
    pack.Balances = kept.Balances;
    model.SetShareholderData(pack);
}

// ---------------------------------------------------------------------------------------------
// The change switches

TChangeDataSwitch::TChangeDataSwitch(TfrmO62SelectFromDirectory &dialog, QAbstractButton *change,
                                     QAbstractButton *keep, const QString &field)
    : m_dialog(dialog)
    , m_change(change)
    , m_keep(keep)
    , m_field(field)
{
    // Connected to clicked and not to toggled: setChecked in pressButtons does not emit clicked,
    // so showing the state cannot start another change.
    QObject::connect(m_change, &QAbstractButton::clicked, &dialog, [this] { Click(true); });
    QObject::connect(m_keep, &QAbstractButton::clicked, &dialog, [this] { Click(false); });
}

// The state lives in the shareholder row and not in the buttons, which pressButtons only makes
// follow it.
bool TChangeDataSwitch::IsSet() const
{
    return fieldText(m_dialog.Model().GetDataSet(TDBOrder62::dsShareholders), m_field) == u"Y"_s;
}

void TChangeDataSwitch::pressButtons()
{
    const bool set = IsSet();
    m_change->setChecked(set);
    m_keep->setChecked(!set);
}

// Brings the buttons and the view in line with the row without running Apply, so opening the
// dialog changes no data.
void TChangeDataSwitch::Reset()
{
    pressButtons();
    Show();
}

void TChangeDataSwitch::Click(bool set)
{
    if (m_readOnly) {
        // The click may already have changed the pressed button, so the row's state is shown again
        // before the refusal.
        pressButtons();
        ShowWarning(u"Документ не может быть изменён"_s);
        return;
    }
    TDataSet &holder = m_dialog.Model().GetDataSet(TDBOrder62::dsShareholders);
    if (!IsDataSetReadOnly(&holder) && !holder.IsEmpty()) {
        // The flag is written and posted before Apply. Going back to the registered questionnaire
        // reads the current row's flags and keeps them, so a flag set later would be lost in that
        // exchange.
        SetFieldValueIfChanged(holder, m_field, set ? u"Y"_s : u"N"_s);
        holder.Post();
    }
    {
        const TWaitCursor wait;
        Apply(set);
    }
    // Runs after Apply because both the buttons and the marks are worked out from the row's new
    // contents.
    pressButtons();
    Show();
}

TAnketSwitch::TAnketSwitch(TfrmO62SelectFromDirectory &dialog)
    : TChangeDataSwitch(dialog, dialog.SwitchButton(u"btAnketChange"_s),
                        dialog.SwitchButton(u"btAnketKeep"_s), u"change_anket"_s)
{
}

void TAnketSwitch::Apply(bool set)
{
    TDBOrder62 &model = m_dialog.Model();
    // The code is copied out first, since the refresh below rewrites the row it comes from.
    const QString code =
        fieldText(model.GetDataSet(TDBOrder62::dsShareholders), u"sh_dtl_code"_s);
    if (set) {
        RefreshShareholderByCode(model, code);
        // The answer is not needed here: Show asks the format rules again when it decides whether
        // the edit is open.
        bool notUsed = false;
        model.CopyAddInfoFromDirectory(code, notUsed);
    } else {
        // The registered questionnaire returns whole, and then the fields the format rules do not
        // use are emptied again.
        SetShareholderAnketData(model, m_dialog.ChoiceBlock().Registered);
        ClearNotUsedShareholderFields(model);
    }
    // The questionnaire may now describe another kind of person, for whom other rules and another
    // frame apply.
    m_dialog.ApplyFormatRules();
}

void TAnketSwitch::Show()
{
    const bool notUsed = addInfoNotUsed(m_dialog.Model());
    // The additional information can be typed only when the questionnaire is being changed, the
    // rules use the field and the dialog is not read-only.
    m_dialog.edAdditional()->setReadOnly(!IsSet() || notUsed || m_dialog.ReadOnly());
    m_dialog.MarkDifferences();
}

TBankPropSwitch::TBankPropSwitch(TfrmO62SelectFromDirectory &dialog)
    : TChangeDataSwitch(dialog, dialog.SwitchButton(u"btBankPropChange"_s),
                        dialog.SwitchButton(u"btBankPropKeep"_s), u"change_bank_prop"_s)
{
}

void TBankPropSwitch::Apply(bool set)
{
    TDBOrder62 &model = m_dialog.Model();
    if (set) {
        RefreshShareholderByCode(
            model, fieldText(model.GetDataSet(TDBOrder62::dsShareholders), u"sh_dtl_code"_s));
    } else {
        // Takes back just the payment side of the registered client, so a questionnaire changed by
        // the other switch stays as it is.
        SetShareholderAccountData(model, m_dialog.ChoiceBlock().Registered);
        ClearNotUsedShareholderFields(model);
    }
}

void TBankPropSwitch::Show() { m_dialog.MarkDifferences(); }

TQuantitySwitch::TQuantitySwitch(TfrmO62SelectFromDirectory &dialog)
    : TChangeDataSwitch(dialog, dialog.SwitchButton(u"btQuantityChange"_s),
                        dialog.SwitchButton(u"btQuantityKeep"_s), u"change_quantity"_s)
{
}

// Switching on completes the balance rows so that there is a row to edit for each security;
// switching off replaces the balances with the registered ones, and quantities typed in between
// are lost.
void TQuantitySwitch::Apply(bool set)
{
    TDBOrder62 &model = m_dialog.Model();
    if (set)
        model.AddMissingSecBalances();
    else
        SetSecBalancesData(model, m_dialog.ChoiceBlock().Registered);
}

void TQuantitySwitch::Show()
{
    // While the group of switches is disabled, the balances keep whatever view mode they have.
    if (m_dialog.gbChange()->isEnabled())
        m_dialog.frmOlAllSecBalances()->SetViewOnly(!IsSet() || m_dialog.ReadOnly());
    m_dialog.MarkDifferences();
}

// ---------------------------------------------------------------------------------------------
// The dialog

TfrmO62SelectFromDirectory::TfrmO62SelectFromDirectory(QWidget *parent, TDBOrder62 &model,
                                                       TSelectClientMode mode, bool checkOnly)
    : TfrmO62BaseClientDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmO62SelectFromDirectory>())
    , m_model(model)
    , m_mode(mode)
    , m_checkOnly(checkOnly)
{
    // The page is made without a parent because the tab widget takes ownership when it is
    // inserted. It goes in at index 0, and the page numbers given to the checks below rely on
    // that.
    auto *first = new QWidget;
    m_ui->setupUi(first);
    pcMain()->insertTab(0, first, u"Выбор клиента"_s);
    frmAnketa()->ShowAddInfo(false);
    m_ui->frmOlSpbSecuritiesView->hide();
    // The tab widget as a whole is the area whose values are remembered and compared in Change
    // mode, so differences on any page are marked.
    m_choice.Body = pcMain();

    if (mode == TSelectClientMode::Add) {
        setWindowTitle(model.GetRegisterListCategory() == TRegisterListCategory::Rep
                           ? u"Замена клиента"_s
                           : u"Включение клиента в список"_s);
        m_ui->gbChange->hide();
    } else {
        setWindowTitle(u"Изменение данных клиента"_s);
    }

    Bind(&model, checkOnly);
    setupLookups();
    // A change block concerns a client already registered, so neither the client nor the account
    // may be picked anew.
    if (mode == TSelectClientMode::Change)
        setDirectoryReadOnly();
    if (!checkOnly) {
        frmOlAllSecBalances()->Bind(&model);
        // The binder is owned by the dialog through its parent and needs no deletion here.
        auto *binder = new TFieldBinder(&model.GetDataSet(TDBOrder62::dsShareholders), this);
        binder->Bind(m_ui->edAdditional, u"add_info"_s);
        const TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
        // Remembered so that ClientCodeChosen can tell a new client from the same code reported
        // again. The edits are filled before the handlers are connected, so opening an existing
        // entry does not count as choosing a client.
        m_lastClientCode = fieldText(holder, u"sh_dtl_code"_s);
        m_accounts.Fill(m_lastClientCode);
        {
            const QSignalBlocker quiet(m_ui->edAccountType);
            m_ui->edClientCode->SetCode(m_lastClientCode);
            m_ui->edAccountType->SetCode(fieldText(holder, u"account_type"_s));
            m_ui->edAccountCode->SetCode(fieldText(holder, u"account_code"_s));
        }
        // Needs the codes set above, because the queries take the client and the account type from
        // the edits' text.
        refreshAccountLookups();
        if (mode == TSelectClientMode::Change) {
            // The snapshot must be taken before a switch can be clicked: "keep" copies from it.
            keepRegisteredClient();
            m_switches.push_back(std::make_unique<TAnketSwitch>(*this));
            m_switches.push_back(std::make_unique<TBankPropSwitch>(*this));
            m_switches.push_back(std::make_unique<TQuantitySwitch>(*this));
        }
        connect(m_ui->edClientCode, &TCustomCodeEdit::codeChanged, this,
                [this](TChangeCircumstances circumstances) {
                    // A change that comes from the fast search is not yet a chosen client, so
                    // nothing is copied or warned about for it.
                    if (circumstances != TChangeCircumstances::ccDueToFastFind)
                        ClientCodeChosen();
                });
        connect(m_ui->edAccountType, &TCustomCodeEdit::codeChanged, this,
                [this](TChangeCircumstances) { AccountTypeChosen(); });
        connect(pcMain(), &QTabWidget::currentChanged, this,
                [this](int index) { pageChanged(index); });
    } else {
        // In a check-only dialog the balances frame shows nothing; the checks read the balances
        // from the model.
        frmOlAllSecBalances()->frmOlSecBalances()->SetDataSet(nullptr);
    }
    connect(m_ui->btChangeOwner, &QPushButton::clicked, this, [this] { btChangeOwnerClick(); });
    connect(m_ui->btFromDirectory, &QPushButton::clicked, this, [this] { btFromDirectoryClick(); });
    connect(m_ui->btToDirectory, &QPushButton::clicked, this, [this] { btToDirectoryClick(); });
    ShowPage(0);
    FormCreate();
}

TfrmO62SelectFromDirectory::~TfrmO62SelectFromDirectory() = default;

TCodeEdit *TfrmO62SelectFromDirectory::edClientCode() const { return m_ui->edClientCode; }
TCodeEdit *TfrmO62SelectFromDirectory::edAccountType() const { return m_ui->edAccountType; }
TCodeEdit *TfrmO62SelectFromDirectory::edAccountCode() const { return m_ui->edAccountCode; }
QPlainTextEdit *TfrmO62SelectFromDirectory::mmName() const { return m_ui->mmName; }
QLineEdit *TfrmO62SelectFromDirectory::edAdditional() const { return m_ui->edAdditional; }
QGroupBox *TfrmO62SelectFromDirectory::gbChange() const { return m_ui->gbChange; }
QPushButton *TfrmO62SelectFromDirectory::btChangeOwner() const { return m_ui->btChangeOwner; }
QPushButton *TfrmO62SelectFromDirectory::btFromDirectory() const { return m_ui->btFromDirectory; }
QPushButton *TfrmO62SelectFromDirectory::btToDirectory() const { return m_ui->btToDirectory; }
TframeOlAllSecBalancesF *TfrmO62SelectFromDirectory::frmOlAllSecBalances() const
{
    return m_ui->frmOlAllSecBalances;
}

// Searches by object name inside the change group. The names passed by the switches must match the
// form, because their constructor connects to the result at once.
QAbstractButton *TfrmO62SelectFromDirectory::SwitchButton(const QString &name) const
{
    return m_ui->gbChange->findChild<QAbstractButton *>(name);
}

// The client lookup lists the directory's active clients; the account lookups the chosen
// client's accounts, the code bound.
void TfrmO62SelectFromDirectory::setupLookups()
{
    TCodeEdit &client = *m_ui->edClientCode;
    client.SetNameMemo(m_ui->mmName);
    client.SetCaptionDialog(u"Реквизиты клиентов/ владельцев ценных бумаг"_s);
    client.SetNameNotFoundStr(u"Клиент не определён"_s);
    TCodeEditColumns &columns = client.Columns();
    columns.Clear();
    columns.Add({u"person_code"_s, u"Код"_s, -15});
    columns.Add({u"short_name"_s, u"Наименование"_s, -40});
    columns.Add({u"person_type"_s, u"Тип"_s, -8});
    columns.Add({u"ogrn"_s, u"ОГРН"_s, -15});
    columns.Add({u"inn"_s, u"ИНН"_s, -13});
    columns.Add({u"holder_code"_s, u"Код держателя"_s, -12});
    columns.Add({u"doc_num"_s, u"Документ"_s, -15});
    // The subquery takes a single document number per client, the smallest, so a client with
    // several documents still appears as one row. Clients whose state is not 'A' are left out.
    client.SetSQLText(
        u"select ol.person_code, ol.short_name, ol.person_type, ol.ogrn, ol.inn, ol.holder_code, "
        "(select min(d.doc_num) from person_reg_docs d where d.person_type = 'DO' and "
        "d.person_id = ol.owner_list_id) as doc_num from rd_owner_list ol where ol.state = 'A' "
        "order by ol.person_code"_s);
    client.setMaxLength(12);
    client.SetRequired(true);

    SetupCodeNameLookup(*m_ui->edAccountType, u"code"_s, u"name"_s, u"Типы счетов депо"_s,
                        m_ui->edAccountTypeName);
    m_ui->edAccountType->SetNameNotFoundStr(u"Тип счета не определён"_s);
    SetupCodeNameLookup(*m_ui->edAccountCode, u"code"_s, u"name"_s, u"Счета депо"_s);
    // Chosen from the lists only.
    for (TCodeEdit *edit : {m_ui->edAccountType, m_ui->edAccountCode}) {
        // Typing is locked while the lookup table stays open. setDirectoryReadOnly later locks the
        // table as well.
        edit->SetReadOnly(true);
        edit->SetTableReadOnly(false);
    }
}

// This has no counterpart that unlocks the edits, and running it twice does no harm. The required
// mark is dropped here, yet requiredFilled still insists on the three codes because it tests their
// text itself.
void TfrmO62SelectFromDirectory::setDirectoryReadOnly()
{
    for (TCodeEdit *edit : {m_ui->edClientCode, m_ui->edAccountType, m_ui->edAccountCode}) {
        edit->SetRequired(false); // a required edit is never read-only
        edit->SetReadOnly(true);
        edit->SetTableReadOnly(true);
    }
}

void TfrmO62SelectFromDirectory::refreshAccountLookups()
{
    const QString code = m_ui->edClientCode->text().trimmed();
    // "distinct" is needed since a client may hold several accounts of one type. With A1 and A2 of
    // type X and B1 of type Y, this list shows X and Y, and the account list for X shows A1 and
    // A2.
    m_ui->edAccountType->SetSQLText(
        u"select distinct oa.account_type as code, d.display_value as name from rd_owner_list ol "
        "inner join rd_owner_account oa on ol.owner_list_id = oa.owner_list_id left join "
        "v_partad_dicts d on d.partad_dict_id = 'ACCT' and d.partad_code = oa.account_type "
        "where ol.person_code = :code order by 1"_s,
        {{u"code"_s, code}});
    // Bound to both the client and the type, so this must run again whenever either edit changes.
    // The left join keeps accounts whose type has no dictionary entry; they appear without a name.
    m_ui->edAccountCode->SetSQLText(
        u"select oa.account_code as code, d.display_value as name from rd_owner_list ol "
        "inner join rd_owner_account oa on ol.owner_list_id = oa.owner_list_id left join "
        "v_partad_dicts d on d.partad_dict_id = 'ACCT' and d.partad_code = oa.account_type "
        "where ol.person_code = :code and oa.account_type = :type order by 1"_s,
        {{u"code"_s, code}, {u"type"_s, m_ui->edAccountType->text().trimmed()}});
    m_ui->edAccountType->UpdateName();
    m_ui->edAccountCode->UpdateName();
}

void TfrmO62SelectFromDirectory::keepRegisteredClient()
{
    TDataSet &holders = m_model.GetDataSet(TDBOrder62::dsShareholders);
    // The id is saved because finding the registered client moves the cursor that the whole dialog
    // works on. Without the return below, the edits would go to the "DEL" row.
    const QVariant id = holders.FieldByName(u"ol_shareholder_id"_s).Value();
    // GetShareholderData reads the current shareholder, hence the move first. If the block has no
    // such row, the snapshot stays empty.
    if (holders.Locate(u"shareholder_category"_s, u"DEL"_s))
        m_choice.Registered = m_model.GetShareholderData();
    holders.Locate(u"ol_shareholder_id"_s, id);
}

void TfrmO62SelectFromDirectory::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TfrmO62SelectFromDirectory::SetBalancesView(bool balancesOnly)
{
    // The balances keep the room the whole dialog has: their grids' columns need it.
    const QSize whole = sizeHint();
    m_ui->pnChoice->setVisible(!balancesOnly);
    // The switches belong to Change mode, so coming back from the balances view must not show them
    // in Add mode.
    m_ui->gbChange->setVisible(!balancesOnly && m_mode == TSelectClientMode::Change);
    if (balancesOnly)
        pcMain()->setTabText(0, u"Остатки"_s);
    SetOkEnabled(!balancesOnly);
    if (QWidget *ok = findChild<QWidget *>(u"btOk"_s))
        ok->setVisible(!balancesOnly);
    if (balancesOnly)
        resize(whole.expandedTo(size()));
}

// Works one way: false only stores the flag, and nothing that was locked is opened again. Call it
// once and after SetCaption, as the suffix is appended to the title already set.
void TfrmO62SelectFromDirectory::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (!readOnly)
        return;
    frmOlAllSecBalances()->SetViewOnly(true);
    m_ui->edAdditional->setReadOnly(true);
    m_ui->edAdditional->setFrame(false);
    setDirectoryReadOnly();
    setWindowTitle(windowTitle() + u" [Только просмотр]"_s);
    m_ui->btFromDirectory->setEnabled(false);
    m_ui->btChangeOwner->setEnabled(false);
    m_ui->frmOlSpbSecuritiesView->ShowShareholder(
        m_model.GetDataSet(TDBOrder62::dsShareholders)
            .FieldByName(u"ol_shareholder_id"_s)
            .AsInteger());
    m_ui->frmOlSpbSecuritiesView->show();
    // The switches are not disabled. They answer a click with a warning and return to the row's
    // state.
    for (const auto &change : m_switches)
        change->SetReadOnly(true);
}

void TfrmO62SelectFromDirectory::ClientCodeChosen()
{
    const QString code = m_ui->edClientCode->text().trimmed();
    // The same code may be reported more than once, and copying again would overwrite additional
    // information typed by the user.
    if (code == m_lastClientCode)
        return;
    TDataSet &balances = m_model.GetDataSet(TDBOrder62::dsSecBalances);
    const QVariant holderId =
        m_model.GetDataSet(TDBOrder62::dsShareholders).FieldByName(u"ol_shareholder_id"_s).Value();
    const int quantity = balances.FieldByName(u"total_quantity"_s).Index();
    // Quantities entered for the previous client are kept and not cleared, so the user is asked to
    // look at them. One non-zero balance is enough for a single warning.
    for (const TBookmark row : balances.FindKeyRecords(TDBOrder62::DetailIndexName(), holderId))
        if (!o62::DecimalOf(balances.BookmarkValue(row, quantity)).IsZero()) {
            MsgBox(u"Проверьте количество ценных бумаг у указанного лица"_s, this,
                   MB_OK | MB_ICONWARNING);
            break;
        }
    bool notUsed = false;
    // Only the additional information is copied at this point; the rest of the client's data waits
    // for ApplyChoice.
    m_model.CopyAddInfoFromDirectory(code, notUsed);
    if (TDataSet &holder = m_model.GetDataSet(TDBOrder62::dsShareholders);
        holder.State() != TDataSetState::Browse)
        holder.Post();
    m_ui->edAdditional->setReadOnly(notUsed || m_readOnly);
    // The account list must be loaded for the new client before SingleType and SingleAccount are
    // asked about it.
    m_accounts.Fill(code);
    QString type;
    QString account;
    // Without a single type there is nothing to preselect, so the type is left blank for the user
    // to choose.
    if (!m_accounts.SingleType(type, account))
        type.clear();
    m_lastClientCode = code;
    {
        // Without the blocker, setting the type would run AccountTypeChosen, which refreshes the
        // lookups with the former client's account still in place. One refresh follows when both
        // codes are set.
        const QSignalBlocker quiet(m_ui->edAccountType);
        m_ui->edAccountType->SetCode(type);
        m_ui->edAccountCode->SetCode(account);
    }
    refreshAccountLookups();
}

void TfrmO62SelectFromDirectory::AccountTypeChosen()
{
    const QString type = m_ui->edAccountType->text().trimmed();
    // The previous account belonged to the previous type, so it is replaced before the account
    // list is queried again.
    m_ui->edAccountCode->SetCode(m_accounts.SingleAccount(type));
    refreshAccountLookups();
}

void TfrmO62SelectFromDirectory::pageChanged(int index)
{
    // The first page is where the choice is made. Moving to any other page writes it to the model,
    // so that page shows the client just picked.
    if (index <= 0)
        return;
    const TWaitCursor wait;
    ApplyChoice();
}

void TfrmO62SelectFromDirectory::ApplyChoice()
{
    // In Change mode the switches bring in the data, and a check-only dialog has empty edits that
    // must not reach the model.
    if (m_mode != TSelectClientMode::Add || m_checkOnly)
        return;
    TDataSet &holder = m_model.GetDataSet(TDBOrder62::dsShareholders);
    const QString code = m_ui->edClientCode->text().trimmed();
    const QString type = m_ui->edAccountType->text().trimmed();
    const QString account = m_ui->edAccountCode->text().trimmed();
    // Nothing happens if code, type and account all match the row. With the same account but
    // another code, only the refresh runs. With code 100 unchanged and the account moved from A1
    // to A2, the account is written and posted, then the refresh runs too.
    if (type == fieldText(holder, u"account_type"_s) &&
        account == fieldText(holder, u"account_code"_s)) {
        if (code == fieldText(holder, u"sh_dtl_code"_s))
            return;
    } else if (!IsDataSetReadOnly(&holder)) {
        SetFieldValueIfChanged(holder, u"account_type"_s, type);
        SetFieldValueIfChanged(holder, u"account_code"_s, account);
        holder.Post();
    }
    RefreshShareholderByCode(m_model, code);
    ApplyFormatRules();
}

void TfrmO62SelectFromDirectory::MarkDifferences()
{
    // Remembered is empty until the first FormShow has filled it, so the calls made while the
    // switches are being reset do nothing.
    if (m_mode != TSelectClientMode::Change || m_choice.Remembered.isEmpty())
        return;
    MarkDifferenceInFrame(m_choice.Body, m_choice.Remembered, true);
}

void TfrmO62SelectFromDirectory::ApplyFormatRules()
{
    TfrmO62BaseClientDialog::ApplyFormatRules();
    // Another kind of person shows another questionnaire frame: the pages lay out again up to
    // the scroll area holding them.
    for (QLayout *layout : frmAnketa()->findChildren<QLayout *>())
        layout->invalidate();
    // Climbs from the questionnaire to the tab widget and drops each cached layout size on the
    // way; the loop above did the same for the layouts inside it.
    for (QWidget *widget = frmAnketa(); widget && widget != pcMain(); widget = widget->parentWidget())
        if (widget->layout())
            widget->layout()->invalidate();
    // In Change mode this edit is left to TAnketSwitch::Show, which also takes the switch into
    // account.
    if (m_mode != TSelectClientMode::Add || !m_ui)
        return;
    m_ui->edAdditional->setReadOnly(addInfoNotUsed(m_model) || m_readOnly);
}

void TfrmO62SelectFromDirectory::FormShow()
{
    TfrmO62BaseClientDialog::FormShow();
    if (m_checkOnly)
        return;
    // A security added to the list since the client was put in gets its balance row.
    TDataSet &balances = m_model.GetDataSet(TDBOrder62::dsSecBalances);
    // The two counts stand for the current client's balances and the list's securities. Three
    // securities against two balance rows adds what is missing; equal counts add nothing.
    if (!m_readOnly && balances.RecordCount() < m_model.GetDataSet(TDBOrder62::dsRests).RecordCount())
        m_model.AddMissingSecBalances();
    // Done on the first show alone, since the remembered values are the base for comparison. The
    // switches are reset first, so the values are recorded with the frames in their proper state.
    if (m_mode == TSelectClientMode::Change && m_choice.Remembered.isEmpty()) {
        for (const auto &change : m_switches)
            change->Reset();
        RememberFrameValues(m_choice.Body, m_choice.Remembered);
        MarkDifferences();
    }
    ShowPage(0);
}

bool TfrmO62SelectFromDirectory::IsDataModified() const
{
    // Opening the client directory counts as a change even if this list's data stayed the same.
    if (TfrmO62BaseClientDialog::IsDataModified() || m_directoryChanged)
        return true;
    if (frmOlAllSecBalances()->frmOlSecBalances()->Modified() ||
        frmOlAllSecBalances()->frmOlBlocked()->Modified() ||
        frmOlAllSecBalances()->frmOlFrozen()->Modified())
        return true;
    // A shareholder row not yet posted also counts, so an unfinished edit is not dropped silently.
    return m_model.GetDataSet(TDBOrder62::dsShareholders).State() != TDataSetState::Browse;
}

// Stops at the first blank code. With warn set, the first page is shown before the focus is set,
// because an edit on a hidden page cannot take it.
bool TfrmO62SelectFromDirectory::requiredFilled(bool warn)
{
    TCodeEdit *const edits[] = {m_ui->edClientCode, m_ui->edAccountType, m_ui->edAccountCode};
    for (int i = 0; i < 3; ++i) {
        if (!edits[i]->text().trimmed().isEmpty())
            continue;
        if (warn) {
            ShowWarning(u"Заполните поле \"%1\""_s.arg(kRequiredCodes[i]));
            ShowPage(0);
            edits[i]->setFocus();
        }
        return false;
    }
    return true;
}

void TfrmO62SelectFromDirectory::done(int result)
{
    // Returning without the base call keeps the dialog open. Cancelling is not held back by blank
    // codes.
    if (result == QDialog::Accepted && !requiredFilled(true))
        return;
    TfrmO62BaseClientDialog::done(result);
}

void TfrmO62SelectFromDirectory::CheckBeforeSave(QString &errorText)
{
    TfrmO62BaseClientDialog::CheckBeforeSave(errorText);
    QStringList lines;
    const TCodeEdit *const edits[] = {m_ui->edClientCode, m_ui->edAccountType,
                                      m_ui->edAccountCode};
    // Unlike requiredFilled, this gathers all blank codes at once. If the base class reported
    // something and two codes are blank, the text grows to three parts divided by line breaks.
    for (int i = 0; i < 3; ++i)
        if (edits[i]->text().trimmed().isEmpty())
            lines << u"Заполните поле \"%1\""_s.arg(kRequiredCodes[i]);
    // A change entry must change something: at least one of the three switches has to be on.
    if (m_mode == TSelectClientMode::Change &&
        std::none_of(m_switches.begin(), m_switches.end(),
                     [](const auto &change) { return change->IsSet(); }))
        lines << kChangeKindMessage;
    if (lines.isEmpty())
        return;
    if (!errorText.isEmpty())
        errorText += u"\n"_s;
    errorText += lines.join(u"\n"_s);
}

void TfrmO62SelectFromDirectory::UpdateData()
{
    TfrmO62BaseClientDialog::UpdateData();
    // OK may be pressed without leaving the first page, so the choice is applied here too. It must
    // come before the codes are written below, since the refresh works on the same row.
    ApplyChoice();
    TDataSet &balances = m_model.GetDataSet(TDBOrder62::dsSecBalances);
    if (balances.State() != TDataSetState::Browse)
        balances.Post();
    TDataSet &holder = m_model.GetDataSet(TDBOrder62::dsShareholders);
    const QString code = m_ui->edClientCode->text().trimmed();
    // shareholder_code is built from the client code and the row's own id, so that one client
    // entered twice gets different codes.
    const std::pair<QString, QString> values[] = {
        {u"sh_dtl_code"_s, code},
        {u"account_type"_s, m_ui->edAccountType->text().trimmed()},
        {u"account_code"_s, m_ui->edAccountCode->text().trimmed()},
        {u"shareholder_code"_s,
         MakeNumberedCode(code, holder.FieldByName(u"ol_shareholder_id"_s).AsInteger())}};
    for (const auto &[field, value] : values) {
        // Called with true, the function only tells whether the value would change. A read-only
        // dataset therefore passes as long as nothing differs and throws at the first real
        // difference; the second call does the writing.
        if (!SetFieldValueIfChanged(holder, field, value, true))
            continue;
        if (IsDataSetReadOnly(&holder))
            throw Exception(u"ChangeValueIfDifferent: Нет возможности изменить DataSet"_s);
        SetFieldValueIfChanged(holder, field, value);
    }
    if (holder.State() != TDataSetState::Browse)
        holder.Post();
}

// ---------------------------------------------------------------------------------------------
// Checks

bool TfrmO62SelectFromDirectory::CheckData()
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    bool ok = true;
    // The questionnaire and payment frames have no data in a check-only dialog, so they are left
    // out there. The checks that read the model run in both cases.
    if (!m_checkOnly) {
        // The findings say what a missing field means for the owner.
        const TOwnerListCheckMessages messages;
        // CheckFrame stands before "&& ok", so a failure in one frame does not keep the later ones
        // from being checked.
        for (TFrameBaseTypeF *frame : std::initializer_list<TFrameBaseTypeF *>{
                 frmAnketa(), frmBank(), frmAccount(), frmAddInfo()})
            ok = CheckFrame(frame) && ok;
    }
    // The checks further down return nothing and only add findings, so success is also judged by
    // the count. With 2 findings here and one duplicate reported later, 3 differs from 2 and the
    // result is false although ok is still true.
    const int before = checker.Results().Count();
    ok = checkBalances() && ok;
    if (!m_checkOnly) {
        ok = CheckFrame(frmOlAllSecBalances()) && ok;
        // Each finding names its page and field, which lets the error lead the user to the right
        // control.
        for (const TOwnerListClientFinding &finding : CheckPaymentsOfClient(m_model))
            checker.AddError(lvError, finding.Text, findingControl(finding), finding.Page);
    }
    checkDuplicates();
    checkRegisteredList();
    checkPayAccount();
    return ok && checker.Results().Count() == before;
}

// The securities in delivery and the encumbrances of a balance never exceed it.
bool TfrmO62SelectFromDirectory::checkBalances()
{
    bool ok = true;
    const QString &index = TDBOrder62::DetailIndexName();
    TDataSet &balances = m_model.GetDataSet(TDBOrder62::dsSecBalances);
    // The rows are found by key, through the shareholder's id and then each balance's id, so a
    // balance is checked whether or not it is the current one.
    const QVariant holderId =
        m_model.GetDataSet(TDBOrder62::dsShareholders).FieldByName(u"ol_shareholder_id"_s).Value();
    const int idField = balances.FieldByName(u"ol_sec_balance_id"_s).Index();
    const int totalField = balances.FieldByName(u"total_quantity"_s).Index();
    struct Part
    {
        int DataSet;
        QWidget *Control;
        QString Text;
    };
    const Part parts[] = {
        {TDBOrder62::dsFrozen, frmOlAllSecBalances()->frmOlFrozen(),
         u"Суммарное количество ценных бумаг в поставке превышает количество, указанное у "
         "владельца по данной ценной бумаге"_s},
        {TDBOrder62::dsBlocked, frmOlAllSecBalances()->frmOlBlocked(),
         u"Суммарное количество обремененных ценных бумаг превышает количество, указанное у "
         "владельца по данной ценной бумаге"_s}};
    for (const TBookmark balance : balances.FindKeyRecords(index, holderId)) {
        const TBcd total = o62::DecimalOf(balances.BookmarkValue(balance, totalField));
        const QVariant balanceId = balances.BookmarkValue(balance, idField);
        // The two parts are compared with the total separately and not added together. Against a
        // balance of 10, 6 in delivery and 6 encumbered both pass; 11 in either one is an error,
        // and exactly 10 is allowed.
        for (const Part &part : parts) {
            TDataSet &rows = m_model.GetDataSet(part.DataSet);
            const int quantity = rows.FieldByName(u"blocked_quantity"_s).Index();
            TBcd sum;
            for (const TBookmark row : rows.FindKeyRecords(index, balanceId))
                sum += o62::DecimalOf(rows.BookmarkValue(row, quantity));
            if (sum > total) {
                SyntaxChecker().AddError(lvError, part.Text, part.Control, 0);
                ok = false;
            }
        }
    }
    return ok;
}

void TfrmO62SelectFromDirectory::checkDuplicates()
{
    // A non-empty answer is itself the message to show. The finding reaches CheckData's result
    // through the count of findings.
    const QString text = FindRepeatedEntry(m_model, u"ADD"_s, false);
    if (!text.isEmpty())
        SyntaxChecker().AddError(lvError, text, m_ui->edClientCode, 0);
}

void TfrmO62SelectFromDirectory::checkRegisteredList()
{
    if (InRegisteredListAlready(m_model))
        SyntaxChecker().AddError(lvError,
                                 u"Владелец уже включен в зарегистрированный в ЖВТ список. "_s,
                                 m_ui->edClientCode, 0);
}

QWidget *TfrmO62SelectFromDirectory::findingControl(const TOwnerListClientFinding &finding) const
{
    if (finding.Field == u"pay_inn"_s)
        return frmBank()->frmRuble()->edINN();
    if (finding.Field == u"pay_account_code"_s)
        return frmBank()->frmRuble()->edPayAccoun();
    // Fields other than the two rouble ones point to the currency frame as a whole.
    return frmBank()->frmCurrency();
}

void TfrmO62SelectFromDirectory::checkPayAccount()
{
    for (const TOwnerListClientFinding &finding : CheckPayAccountOfClient(m_model))
        SyntaxChecker().AddError(lvError, finding.Text, findingControl(finding), finding.Page);
}

// ---------------------------------------------------------------------------------------------
// Directory commands

void TfrmO62SelectFromDirectory::btChangeOwnerClick()
{
    const QString code = m_ui->edClientCode->text().trimmed();
    // With no client chosen the directory opens on the rows marked "Да"; otherwise it opens at the
    // chosen person_code without that filter.
    if (code.isEmpty())
        ShowDirectoryEx(dtOwnerList, QVariant(), {u"state_str"_s, u"Да"_s}, false, {}, {});
    else
        ShowDirectoryEx(dtOwnerList, QVariant(), {}, false, code, u"person_code"_s);
    // The directory may have been edited while it was open, so the client's name and the account
    // lists are read again. The choice itself stays as it was.
    m_ui->edClientCode->RefreshDictionary();
    refreshAccountLookups();
    m_directoryChanged = true;
}

void TfrmO62SelectFromDirectory::btToDirectoryClick()
{
    if (!AskYes(u"В справочнике \"Реквизиты клиентов/владельцев ценных бумаг\" будут обновлены "
                "реквизиты клиента в соответствии с его данными, указанными в списке. "
                "Продолжить?"_s,
                this))
        return;
    const TWaitCursor wait;
    TDBOwnerList owners;
    // The mark of a manual edit is removed only once the directory has taken the data; after a
    // failure the entry stays marked.
    if (PutOwnerToDirectory(m_model, owners))
        m_model.ManualEdit().UnmarkCurrent();
}

void TfrmO62SelectFromDirectory::btFromDirectoryClick()
{
    if (!AskYes(u"Реквизиты клиента в списке будут обновлены на основе данных, указанных в "
                "Справочнике. Продолжить?"_s,
                this))
        return;
    TRefreshReport report;
    RefreshOwnerFromDirectory(m_model, report);
    ShowRefreshReport(report);
    // The refreshed data may change the person's kind or tax status, so the rules are applied
    // again after the report.
    ApplyFormatRules();
}

// ---------------------------------------------------------------------------------------------

bool SelectClientFromDirectory(QWidget *parent, TDBOrder62 &model, TSelectClientMode mode,
                               bool readOnly, const QString &caption)
{
    TfrmO62SelectFromDirectory dialog(parent, model, mode, false);
    dialog.SetCaption(caption);
    dialog.SetBalancesView(false);
    // Must follow SetCaption, which would otherwise replace the title together with its read-only
    // suffix.
    dialog.SetReadOnly(readOnly);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarn
