/*
 * Edits an owner's payment requisites and the depo accounts linked to them, as a list that opens a
 * rouble or a currency editor for each row, and an account editor below that. The list and the
 * editors work on data sets of the one open owner directory, and the requisites and account lists
 * also share its index list, through which new links learn their parent row. The requisites editor
 * has the directory store a copy of the row during InitData and restores it on cancel. A
 * descendant must hand over its requisites frame before FormCreate, since binding and checking use
 * the frame without testing it. The kind of a row, "C" or otherwise, decides both the editor and
 * the fields shown in the list.
 */
#include "bank_prop_items.h"

#include "bank_requisites_frames.h"
#include "ui_bank_prop_account_item.h"
#include "ui_bank_prop_item.h"

#include <directories/owners/owner_directory_access.h>

#include <documents/lookups/system_params.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/index_list.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/directory/owner_directory.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/control_access.h>
#include <ui/grid/filtered_grid.h>

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a handler when the watched widget gets the focus or changes its enabled state.
class TBankPropWidgetEvents final : public QObject
{
public:
    // The object does not install itself: the caller passes it to installEventFilter of the widget
    // to watch. The parent owns it, and the handler must not use anything that dies before that
    // parent.
    TBankPropWidgetEvents(QObject *parent, QEvent::Type type, std::function<void()> handler)
        : QObject(parent)
        , m_type(type)
        , m_handler(std::move(handler))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The handler runs before the watched widget gets the event, so choices refilled on focus
        // are in place when the box reacts to it. The event is then passed on and not swallowed.
        if (event->type() == m_type)
            m_handler();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_handler;
};

// A missing, closed or empty data set, an unknown field and a blank value all give an empty
// string, so callers can test for "nothing there" once but cannot tell these cases apart.
QString bankPropFieldText(const TDataSet *dataSet, const QString &name)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return {};
    const TField *field = dataSet->FindField(name);
    return field ? field->AsString().trimmed() : QString();
}

// Turns a missing directory into an exception that names the editor, so the editors can keep the
// address of the result without a null test.
TDBOwnerList &openOwnerDirectoryOf(const char16_t *editor)
{
    TDBOwnerList *owners = OpenOwnerDirectory();
    if (!owners)
        throw Exception(QString::fromUtf16(editor) +
                        u".InitData: справочник владельцев не открыт"_s);
    return *owners;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// A combo box of codes

TDBCodedComboBox::TDBCodedComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // showing a field or refilling the items does not write back to the row.
    connect(this, &QComboBox::activated, this, [this] {
        NotifyChanged();
        NotifyFinished();
    });
}

TDBCodedComboBox::~TDBCodedComboBox() = default;

// For an item with the text "A - Name" and the code "A", choosing it gives "A". If an editable box
// holds "B" and that is not the current item's text, the result is "B" itself.
QString TDBCodedComboBox::Code() const
{
    const int index = currentIndex();
    if (isEditable() && (index < 0 || currentText() != itemText(index)))
        return currentText();
    return index < 0 ? QString() : itemData(index).toString();
}

void TDBCodedComboBox::ShowField(const TField *field)
{
    const QString code = field && !field->IsNull() ? field->AsString() : QString();
    const int index = findData(code);
    // The index is set first because changing it also replaces the text of an editable box; the
    // unknown code written below would otherwise be lost. In a box that is not editable an unknown
    // code shows as no selection.
    setCurrentIndex(index);
    if (isEditable())
        setEditText(index >= 0 ? itemText(index) : code);
}

QVariant TDBCodedComboBox::FieldValue(const TField &) const
{
    const QString code = Code();
    // No code is handed over as an invalid variant and not as an empty string, so the two are not
    // mixed in the field.
    return code.isEmpty() ? QVariant() : QVariant(code);
}

// ---------------------------------------------------------------------------------------------
// One requisites row

TfrmBankPropItem::TfrmBankPropItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmBankPropItem>())
{
    ui->setupUi(pnBody());
    // Wide enough for the names of the account types in the list of linked accounts.
    pnBody()->setMinimumWidth(600);
    setWindowTitle(u"Банковские реквизиты получателя дохода"_s);
    DataSource().Bind(ui->edAuthorizationInfo, u"authorization_info"_s);
    TCodeEdit &dict = *ui->ceSelectReqFromDir;
    // The lookup edit stays hidden: it only holds the query, its dialog and the chosen code for
    // the button and ChooseFromDictionary.
    dict.hide();
    dict.Columns().Clear();
    dict.Columns().Add({u"proper_cod"_s, u"Код реквизитов"_s, -30});
    dict.Columns().Add({u"bank_nm"_s, u"Название банка"_s, -50});
    dict.Columns().Add({u"currency_c"_s, u"Код валюты"_s, -20});
    connect(ui->btPastFromDict, &QPushButton::clicked, this,
            &TfrmBankPropItem::btPastFromDictClick);
}

TfrmBankPropItem::~TfrmBankPropItem() = default;

TfrmCustomList *TfrmBankPropItem::frmAccountList() const { return ui->frmAccountList; }
QPushButton *TfrmBankPropItem::btPastFromDict() const { return ui->btPastFromDict; }
TCodeEdit *TfrmBankPropItem::ceSelectReqFromDir() const { return ui->ceSelectReqFromDir; }
QLineEdit *TfrmBankPropItem::edAuthorizationInfo() const { return ui->edAuthorizationInfo; }

QString TfrmBankPropItem::GetCurrency() const
{
    // Currency requisites override this with the currency of the row. The value goes into the
    // search for requisites that already serve an account and into the caption of the dictionary
    // dialog.
    return u"RUB"_s;
}

void TfrmBankPropItem::showEvent(QShowEvent *event)
{
    TfrmDirectoryItemBase::showEvent(event);
    alignBasisWithRequisites();
}

// The basis row lies outside the requisites frame: its edit is moved to start where the frame's
// edits do, so the form reads as one column of fields.
void TfrmBankPropItem::alignBasisWithRequisites()
{
    // The first line edit found in the frame stands for the whole column of edits. Without a frame
    // or an edit the label keeps its width.
    const auto *field = m_requisites ? m_requisites->findChild<QLineEdit *>() : nullptr;
    if (!field)
        return;
    QLabel &label = *ui->lbAuthorizationInfo;
    // Both positions are measured in the body, as the two widgets have different parents. With the
    // frame's edit at 210, the label at 10 and a spacing of 6, the label gets 194, and its own
    // edit then starts at 210.
    const int room = field->mapTo(pnBody(), QPoint()).x() - label.mapTo(pnBody(), QPoint()).x() -
                     ui->layAuthorizationInfo->spacing();
    // The label never gets narrower than its text needs, even if the edits then do not line up.
    label.setFixedWidth(std::max(room, label.sizeHint().width()));
}

// Has to run before SetDataSet or CheckData, which call the frame without a null test. Adding the
// frame to the layout also makes the body its parent.
void TfrmBankPropItem::SetRequisites(TframeCustomBankRequisition *frame)
{
    m_requisites = frame;
    ui->layRequisites->addWidget(frame);
}

void TfrmBankPropItem::InitData()
{
    TfrmDirectoryItemBase::InitData();
    m_owners = &openOwnerDirectoryOf(u"TfrmBankPropItem");
    m_accountAutoLinked = false;
    TQuerySlot slot;
    TQVTQuery &names = slot.Open(u"SELECT qvt_code, display_value FROM v_partad_dicts where "
                                 "partad_dict_id = 'ACCT' order by display_order"_s);
    // If a code comes twice, the name of the later row stays.
    for (names.First(); !names.Eof(); names.Next())
        m_typeNames.insert(names.FieldByName(u"qvt_code"_s).AsString(),
                           names.FieldByName(u"display_value"_s).AsString());
    TfrmCustomList &list = *ui->frmAccountList;
    list.SetCaption(u"Счета депо"_s);
    list.SetHeaderRowCount(1);
    list.SetItemClass(TItemClass::Of<TfrmBankPropAccountItem>());
    list.AddColumn(u"account_type"_s, u"Тип счета депо"_s, 20);
    // The type field feeds two columns: the one before shows the code, this one looks up its name.
    // A code missing from the dictionary gives an empty cell.
    list.AddColumn(u"account_type"_s, u"Наименование типа счета"_s, 40,
                   [this](const TDataSet &rows, int row) {
                       return m_typeNames.value(
                           rows.RowValue(row, rows.FieldByName(u"account_type"_s).Index())
                               .toString());
                   });
    list.AddColumn(u"account_code"_s, u"Номер счета депо"_s, 40);
    list.SetDataSet(&m_owners->GetDataSet(TDBOwnerList::dsBankPropAccounts));
    list.SetKeyFieldName(u"bank_prop_acc_id"_s);
    // This is the same index list in which SetDataSet records bank_prop_id, which ties rows added
    // to this list to the requisites being edited.
    list.SetIndexList(&m_owners->IndexList());
    // The copy has to be taken before SetDataSet can link an account by itself, or a cancel would
    // bring that link back as if it had been there from the start.
    m_owners->StoreBankProp();
}

void TfrmBankPropItem::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    // A check run only makes the links follow the current requisites row. Editing instead records
    // the key of the row for links still to be added; a row with a null key leaves the index list
    // as it was.
    if (CheckMode()) {
        // A check walk over the requisites rests their views, and the links follow only now.
        m_owners->GetDataSet(TDBOwnerList::dsBankPropAccounts).FollowMaster();
    } else if (const TField *key = dataSet && dataSet->Active() && !dataSet->IsEmpty()
                                       ? dataSet->FindField(u"bank_prop_id"_s)
                                       : nullptr;
               key && !key->IsNull()) {
        // The accounts linked now belong to this row.
        m_owners->IndexList().SetIndex(u"bank_prop_id"_s, key->AsInteger());
    }
    m_requisites->SetDataSet(dataSet);
    ui->edAuthorizationInfo->setMaxLength(70);
    // Comes last because the automatic link needs the bound row, for its currency, and the parent
    // key recorded above. A check run must not add links to the data it checks.
    if (!CheckMode())
        linkOnlyAccount();
}

// Acts only on an editable row with no links, and only if the owner has exactly one account: with
// two or more the choice is left to the user.
void TfrmBankPropItem::linkOnlyAccount()
{
    const TDataSet *row = DataSource().DataSet();
    TfrmCustomList &list = *ui->frmAccountList;
    if (!row || !row->Active() || row->IsEmpty() || IsReadOnly() || !list.IsEmpty())
        return;
    const QList<TDBOwnerList::TAccountRef> accounts = m_owners->OwnerAccounts();
    if (accounts.size() != 1)
        return;
    const TDBOwnerList::TAccountRef &only = accounts.front();
    // There is no link row yet, so -1 is passed where the account editor passes the key of its own
    // link.
    if (m_owners->OwnerBankAccountExists(only.Code, only.Type, GetCurrency(), -1))
        return;
    list.AppendRow();
    TDataSet &links = *list.DataSet();
    links.FieldByName(u"account_type"_s).SetValue(only.Type);
    links.FieldByName(u"account_code"_s).SetValue(only.Code);
    links.Post();
    // Makes IsDataModified report the added link as a change even though the user has typed
    // nothing.
    m_accountAutoLinked = true;
}

bool TfrmBankPropItem::CheckData()
{
    // In each step the call stands before the "&&", so the frame, the row and the account list are
    // all checked and the user sees all their errors at once. Swapping the operands would skip
    // checks after the first failure.
    bool result = m_requisites->CheckData();
    result = TfrmDirectoryItemBase::CheckData() && result;
    TfrmCustomList &list = *ui->frmAccountList;
    result = list.CheckData() && result;
    // Requisites without an account fail the check even if every field is right.
    if (list.IsEmpty()) {
        SyntaxChecker().AddError(
            lvError,
            u"К введенным банковским реквизитам не привязано ни одного счета депо и они не будут "
            "использоваться при формировании списка владельцев ценных бумаг."_s,
            list.grid(), -1);
        result = false;
    }
    return result;
}

bool TfrmBankPropItem::IsDataModified() const
{
    const bool modified = TfrmDirectoryItemBase::IsDataModified() ||
                          ui->frmAccountList->Modified() || m_accountAutoLinked;
    // Although const, the question passes its answer on to the directory. It can only add the
    // mark: a change noted there earlier stays when this editor has none. Before InitData there is
    // no directory to tell.
    if (m_owners)
        m_owners->SetModified(modified || m_owners->IsModified());
    return modified;
}

void TfrmBankPropItem::CancelData()
{
    TfrmDirectoryItemBase::CancelData();
    // The kept copy brings the row and its links back; a hidden check editor changed nothing.
    if (!CheckMode() && isVisible() && IsModified())
        m_owners->RestoreBankProp();
}

// The requisites of the depositor's own settlement participant, of this kind and (for
// currency requisites with a currency) of this currency. Every value is bound.
void TfrmBankPropItem::prepareDictionary()
{
    // The aliases give the kind the name it has in the owner's row, bank_prop_type, and provide
    // bank_nm for the dialog's column: bank_name for kind "R", ow_bn_n1 for the others.
    QString sql = u"select bp.*, bp.prop_curr as bank_prop_type, case when bp.prop_curr = 'R' "
                  "then bp.bank_name else bp.ow_bn_n1 end as bank_nm from trzt_contragents tc "
                  "inner join bank_props bp on (tc.trzt_contragent_id = bp.person_id and "
                  "bp.person_type = 'DO') where bp.prop_curr = :kind"_s;
    QVariantMap args{{u"kind"_s, IsCurrency() ? u"C"_s : u"R"_s}};
    // Without an own code this condition is left out and the requisites of all settlement
    // participants are offered.
    if (const QString own = GetOwnCode(); !own.isEmpty()) {
        sql += u" and tc.person_code = :own"_s;
        args.insert(u"own"_s, own);
    }
    const QString currency = GetCurrency();
    // Rouble requisites are selected by kind alone, although GetCurrency gives "RUB" and the
    // caption shows it. Currency requisites without a currency yet list every currency.
    if (IsCurrency() && !currency.isEmpty()) {
        sql += u" and bp.currency_c = :currency"_s;
        args.insert(u"currency"_s, currency);
    }
    // The second key gives rows with the same code a fixed order.
    sql += u" order by bp.proper_cod, bp.bank_prop_id"_s;
    TCodeEdit &dict = *ui->ceSelectReqFromDir;
    dict.SetCaptionDialog(u"Участники расчетов. Платежные реквизиты (%1)"_s.arg(
        currency.isEmpty() ? u"все валюты"_s : currency));
    dict.SetSQLText(sql, args);
}

void TfrmBankPropItem::btPastFromDictClick()
{
    if (IsReadOnly())
        return;
    TCodeEdit &dict = *ui->ceSelectReqFromDir;
    // Empties the hidden edit on every way out, including an exception, so no code is left over
    // for the next use.
    const auto cleared = qScopeGuard([&dict] { dict.clear(); });
    // The edit is emptied before the dialog too, as text found in it afterwards is taken for the
    // user's choice. The query is then rebuilt each time, because the currency of the row may have
    // changed since the last use.
    dict.clear();
    prepareDictionary();
    dict.ShowSelectDialog();
    if (const QString code = dict.text(); !code.isEmpty())
        ChooseFromDictionary(code);
}

bool TfrmBankPropItem::ChooseFromDictionary(const QString &code)
{
    TDataSet *row = DataSource().DataSet();
    if (IsReadOnly() || !row || !row->Active() || row->IsEmpty())
        return false;
    TCodeEdit &dict = *ui->ceSelectReqFromDir;
    // Lets this method be called without the dialog. A query already set is used as it stands, so
    // a caller that changed the currency in between still gets the earlier selection.
    if (dict.GetSQLText().isEmpty())
        prepareDictionary();
    if (!dict.OpenLookup())
        return false;
    TSqlDataSet &lookup = dict.GetLookupDataSet();
    if (!lookup.Locate(u"proper_cod"_s, code))
        return false;
    // The question comes only after the code was found, so the user is not asked about a copy that
    // cannot happen. The row enters the edit state later still, and a refusal leaves it untouched.
    if (!IsRequisitionFrameEmpty(m_requisites) &&
        !LogYesNoMsg(u"Данные, введенные вручную, при выборе реквизитов из cправочника не "
                     "сохранятся.\rПродолжить?"_s,
                     this))
        return false;
    if (!EnsureEditState(*row))
        return false;
    // The row keeps its own key: its account links refer to bank_prop_id and would lose their row
    // if the key of the dictionary's record came over.
    CopyRecordExcept(*row, lookup, {u"bank_prop_id"_s});
    return true;
}

// ---------------------------------------------------------------------------------------------

TfrmBankPropRurItem::TfrmBankPropRurItem(QWidget *parent)
    : TfrmBankPropItem(parent)
    , m_frame(new TfrmRubleRequisitions2(this))
{
    m_frame->setObjectName(u"frmRubleRequisitions"_s);
    m_frame->HideKpp();
    // Must stay before FormCreate, so that the base editor has its frame when the form is set up.
    SetRequisites(m_frame);
    FormCreate();
}

TfrmBankPropRurItem::~TfrmBankPropRurItem() = default;

void TfrmBankPropRurItem::SetInnRequired(bool value)
{
    m_innRequired = value;
    // The value is kept here and in the frame, which does the checking. BeforeRowCheck sets it
    // again for each row a rouble form checks.
    m_frame->InnRequired = value;
}

TfrmBankPropCurItem::TfrmBankPropCurItem(QWidget *parent)
    : TfrmBankPropItem(parent)
    , m_frame(new TfrmCurrencyReq2(this))
{
    m_frame->setObjectName(u"FrmCurrencyReq"_s);
    SetRequisites(m_frame);
    frmAccountList()->OnCanAdd = [this](TfrmCustomList &sender, bool &allow) {
        CanAddAccount(sender, allow);
    };
    FormCreate();
}

TfrmBankPropCurItem::~TfrmBankPropCurItem() = default;

QString TfrmBankPropCurItem::GetCurrency() const
{
    // The currency is read from the row and not from the edit, so it counts only once it has been
    // written to the field.
    return bankPropFieldText(DataSource().DataSet(), u"currency_c"_s);
}

void TfrmBankPropCurItem::CanAddAccount(TfrmCustomList &, bool &allow)
{
    // With a currency present the flag is left as the list set it, so this handler can refuse an
    // account but never allow one the list has refused.
    if (!GetCurrency().isEmpty())
        return;
    allow = false;
    LogWarningMsg(u"Сначала необходимо указать валюту банковских реквизитов"_s, this);
    m_frame->ceCurrencyCode()->setFocus();
}

// ---------------------------------------------------------------------------------------------
// A linked depo account

TfrmBankPropAccountItem::TfrmBankPropAccountItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmBankPropAccountItem>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Счет депо"_s);
    DataSource().BindControl(ui->edAccountType, u"account_type"_s);
    DataSource().Bind(ui->edAccountCode, u"account_code"_s);
    // The binder writes the type first (the box's own handler came first), then the numbers
    // follow it.
    connect(ui->edAccountType, &QComboBox::activated, this,
            &TfrmBankPropAccountItem::FillAccountChoices);
    // The filter belongs to this form and refills the choices each time the number box gets the
    // focus, since links made elsewhere may have taken an account in the meantime.
    ui->edAccountCode->installEventFilter(new TBankPropWidgetEvents(
        this, QEvent::FocusIn, [this] { edAccountCodeEnter(); }));
    FormCreate();
}

TfrmBankPropAccountItem::~TfrmBankPropAccountItem() = default;

TDBCodedComboBox *TfrmBankPropAccountItem::edAccountType() const { return ui->edAccountType; }
QComboBox *TfrmBankPropAccountItem::edAccountCode() const { return ui->edAccountCode; }

void TfrmBankPropAccountItem::InitData()
{
    TfrmDirectoryItemBase::InitData();
    m_owners = &openOwnerDirectoryOf(u"TfrmBankPropAccountItem");
    TQuerySlot slot;
    TQVTQuery &names = slot.Open(u"select field_value, display_value from display_values where "
                                 "group_id = 'owner_list' and field_name = 'account_type'"_s);
    for (names.First(); !names.Eof(); names.Next())
        m_typeNames.insert(names.FieldByName(u"field_value"_s).AsString(),
                           names.FieldByName(u"display_value"_s).AsString());
    FillAccountChoices();
}

QString TfrmBankPropAccountItem::fieldText(const QString &name) const
{
    return bankPropFieldText(DataSource().DataSet(), name);
}

// Reads the current row of the directory's requisites, so that row must be the parent of the link
// being edited.
QString TfrmBankPropAccountItem::requisitesCurrency() const
{
    return bankPropFieldText(&m_owners->GetDataSet(TDBOwnerList::dsBankProps), u"currency_c"_s);
}

// A link without a key yet, or no link at all, gives -1. The key lets the search for requisites
// serving an account tell this link from the others.
int TfrmBankPropAccountItem::linkId() const
{
    const TDataSet *links = DataSource().DataSet();
    const TField *key = links && links->Active() && !links->IsEmpty()
                            ? links->FindField(u"bank_prop_acc_id"_s)
                            : nullptr;
    return key && !key->IsNull() ? key->AsInteger() : -1;
}

// Offers the accounts not served by other requisites of the same currency. With accounts A/1, A/2
// and B/3, of which A/2 is taken, and type A in the row, the types are A and B and the only number
// is 1. With no type in the row the types are still listed, but no numbers. A check run keeps the
// boxes as they are.
void TfrmBankPropAccountItem::FillAccountChoices()
{
    if (!m_owners || CheckMode())
        return;
    // The type comes from the row and not from the box, which is about to be emptied.
    const QString chosenType = fieldText(u"account_type"_s);
    const QString currency = requisitesCurrency();
    const int link = linkId();
    TDBCodedComboBox &types = *ui->edAccountType;
    QComboBox &codes = *ui->edAccountCode;
    {
        // Clearing and filling a box changes its current item; with signals blocked none of that
        // reaches the listeners. The inner block ends the silence before the refresh below.
        const QSignalBlocker typesQuiet(types);
        const QSignalBlocker codesQuiet(codes);
        types.clear();
        codes.clear();
        for (const TDBOwnerList::TAccountRef &account : m_owners->OwnerAccounts()) {
            // Skipping here, before the type is added, means that a type whose accounts are all
            // taken is not offered either.
            if (m_owners->OwnerBankAccountExists(account.Code, account.Type, currency, link))
                continue;
            // Several accounts can share a type, which is listed once. A type without a known name
            // shows its bare code.
            if (types.findData(account.Type) < 0) {
                const auto name = m_typeNames.constFind(account.Type);
                types.addItem(name == m_typeNames.cend()
                                  ? account.Type
                                  : u"%1 - %2"_s.arg(account.Type, *name),
                              account.Type);
            }
            if (account.Type.compare(chosenType, Qt::CaseInsensitive) == 0)
                codes.addItem(account.Code);
        }
    }
    // Emptying the boxes lost their selection; this shows the stored type and number again.
    DataSource().Refresh();
}

void TfrmBankPropAccountItem::edAccountCodeEnter()
{
    FillAccountChoices();
}

void TfrmBankPropAccountItem::SetDataSet(TDataSet *dataSet)
{
    // The row has to be bound first, because the choices depend on its type, its currency and its
    // key.
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    FillAccountChoices();
}

void TfrmBankPropAccountItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"account_type"_s, u"Тип счета депо"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"account_code"_s, u"Номер счета депо"_s, TCheckKind::ckRequired);
}

void TfrmBankPropAccountItem::BeginCheckMode()
{
    // An editable box can show a stored code that is not among its items, and the check then sees
    // that code instead of nothing. This is set before the base class starts its check mode.
    ui->edAccountType->setEditable(true);
    ui->edAccountCode->setEditable(true);
    TfrmDirectoryItemBase::BeginCheckMode();
}

bool TfrmBankPropAccountItem::CheckData()
{
    bool result = TfrmDirectoryItemBase::CheckData();
    const QString code = fieldText(u"account_code"_s);
    const QString type = fieldText(u"account_type"_s);
    // An empty one is reported as required.
    if (code.isEmpty() || type.isEmpty())
        return result;
    // The link's own key is passed along so that the link being checked does not count as a clash
    // with itself. This test and the next are independent, and one account can get both errors.
    if (m_owners->OwnerBankAccountExists(code, type, requisitesCurrency(), linkId())) {
        SyntaxChecker().AddError(lvError,
                                 u"К введенным банковским реквизитам привязан счет депо, "
                                 "сопоставленный другим банковским реквизитам."_s,
                                 ui->edAccountCode, -1);
        result = false;
    }
    // Note the order: TAccountRef takes the type first and then the number, while
    // OwnerBankAccountExists takes the number first.
    if (!m_owners->OwnerAccounts().contains(TDBOwnerList::TAccountRef{type, code})) {
        SyntaxChecker().AddError(lvError,
                                 u"К банковским реквизитам привязан счет депо / тип счета депо, "
                                 "отсутствующий в \"Счетах депо клиента\"."_s,
                                 ui->edAccountCode, -1);
        result = false;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The list of requisites

TfrmBankPropList::TfrmBankPropList(QWidget *parent)
    : TfrmCustomList(parent)
    , m_addRub(new QToolButton(Panel5()))
    , m_addCur(new QToolButton(Panel5()))
{
    // The button is hidden but still used: its enabled state and size are carried over to the two
    // buttons that replace it.
    bt_Add()->hide();
    const std::tuple<QToolButton *, const char16_t *, const char16_t *, const char16_t *>
        buttons[] = {{m_addRub, u"btAddRubBankProp", u"Добавить рублевые реквизиты", u"+Р"},
                     {m_addCur, u"btAddCurBankProp", u"Добавить валютные реквизиты", u"+В"}};
    auto *layout = qobject_cast<QBoxLayout *>(Panel5()->layout());
    // Counting from 0 puts the buttons at the start of the panel, rouble first. Without a box
    // layout they stay plain children of the panel.
    int at = 0;
    for (const auto &[button, name, hint, text] : buttons) {
        button->setObjectName(QString::fromUtf16(name));
        button->setToolTip(QString::fromUtf16(hint));
        button->setText(QString::fromUtf16(text));
        button->setFixedSize(bt_Add()->maximumSize());
        if (layout)
            layout->insertWidget(at++, button);
    }
    connect(m_addRub, &QToolButton::clicked, this, &TfrmBankPropList::btAddRubBankPropClick);
    connect(m_addCur, &QToolButton::clicked, this, &TfrmBankPropList::btAddCurBankPropClick);
    // The two buttons stand for the hidden add button, whose state the list keeps.
    bt_Add()->installEventFilter(new TBankPropWidgetEvents(this, QEvent::EnabledChange, [this] {
        m_addRub->setEnabled(bt_Add()->isEnabled());
        m_addCur->setEnabled(bt_Add()->isEnabled());
    }));
    // This is only the starting value; ChooseItemClass sets the class again before a row is edited
    // or checked.
    SetItemClass(TItemClass::Of<TfrmBankPropRurItem>());
}

TfrmBankPropList::~TfrmBankPropList() = default;

void TfrmBankPropList::SetupForOwnerDirectory(TDBOwnerList &owners)
{
    SetCaption(u"Банковские реквизиты"_s);
    SetHeaderRowCount(1);
    // Drops the columns of an earlier setup, so calling this method again does not double them.
    ClearColumns();
    // Makes a column that reads one of two fields depending on the kind of each row: for kind "C"
    // the account column shows ow_acc, otherwise pay_accoun. The returned function outlives this
    // call and keeps only pointers, so the names passed must be string literals.
    const auto either = [](const char16_t *rouble, const char16_t *currency) {
        return [rouble, currency](const TDataSet &rows, int row) {
            const bool isCurrency =
                rows.RowValue(row, rows.FieldByName(u"bank_prop_type"_s).Index()).toString() ==
                u"C"_s;
            return rows
                .RowValue(row, rows.FieldByName(QString::fromUtf16(isCurrency ? currency : rouble))
                                   .Index())
                .toString();
        };
    };
    // Whatever is not "C", including an empty kind, is shown as rouble, which agrees with the
    // editor that ChooseItemClass picks.
    AddColumn(u"bank_prop_type"_s, u"Вид"_s, 15, [](const TDataSet &rows, int row) {
        return rows.RowValue(row, rows.FieldByName(u"bank_prop_type"_s).Index()).toString() ==
                       u"C"_s
                   ? u"Валютные"_s
                   : u"Рублевые"_s;
    });
    AddColumn(u"proper_cod"_s, u"Код реквизитов"_s, 15);
    AddColumn(u"currency_c"_s, u"Валюта"_s, 10);
    AddColumn(u"bank_name"_s, u"Банк"_s, 28, either(u"bank_name", u"ow_bn_n1"));
    AddColumn(u"pay_accoun"_s, u"Счет"_s, 32, either(u"pay_accoun", u"ow_acc"));
    SetDataSet(&owners.GetDataSet(TDBOwnerList::dsBankProps));
    SetKeyFieldName(u"bank_prop_id"_s);
    SetIndexList(&owners.IndexList());
}

void TfrmBankPropList::btAddRubBankPropClick()
{
    // The kind must be set before the add, because EditItem reads it when it finds a new row
    // without a kind.
    NewPropKind = 0;
    bt_AddClick();
}

void TfrmBankPropList::btAddCurBankPropClick()
{
    NewPropKind = 1;
    bt_AddClick();
}

bool TfrmBankPropList::currentIsCurrency() const
{
    return bankPropFieldText(DataSet(), u"bank_prop_type"_s) == u"C"_s;
}

void TfrmBankPropList::ChooseItemClass()
{
    if (currentIsCurrency())
        SetItemClass(TItemClass::Of<TfrmBankPropCurItem>());
    else
        SetItemClass(TItemClass::Of<TfrmBankPropRurItem>());
}

// A row without a kind gets one from NewPropKind before the editor is chosen: 1 gives "C" and the
// currency editor, any other value "R" and the rouble one. A row that has a kind keeps it,
// whichever button was used last.
bool TfrmBankPropList::EditItem()
{
    TDataSet *rows = DataSet();
    if (!ReadOnly() && rows && rows->Active() && !rows->IsEmpty() &&
        bankPropFieldText(rows, u"bank_prop_type"_s).isEmpty() && EnsureEditState(*rows))
        rows->FieldByName(u"bank_prop_type"_s).SetValue(NewPropKind == 1 ? u"C"_s : u"R"_s);
    ChooseItemClass();
    return TfrmCustomList::EditItem();
}

// One check form serves successive rows while their kind stays the same. For rows R, R, C the
// first form does for two rows and is replaced at the third.
void TfrmBankPropList::BeforeRowCheck()
{
    ChooseItemClass();
    const bool currencyForm = dynamic_cast<TfrmBankPropCurItem *>(CheckForm()) != nullptr;
    // Ending and restarting the checks makes the list build a form of the class just chosen.
    // Without a form there is nothing to replace.
    if (CheckForm() && currencyForm != currentIsCurrency()) {
        EndRowChecks();
        BeginRowChecks();
    }
    // The form is asked for again, as it may have been replaced just above. The cast gives null
    // for a currency form or no form, and the INN rule is then not passed on.
    if (auto *rouble = dynamic_cast<TfrmBankPropRurItem *>(CheckForm()))
        rouble->SetInnRequired(InnRequired);
}

void TfrmBankPropList::RowDeleting()
{
    // The owner directory's requisites take their links with them.
    TDBOwnerList *owners = OpenOwnerDirectory();
    // The links are removed only if this list shows the owner directory's own requisites; a list
    // over another data set must not touch them.
    if (owners && DataSet() == &owners->GetDataSet(TDBOwnerList::dsBankProps))
        owners->DeleteBankPropAccounts();
}

} // namespace tarn
