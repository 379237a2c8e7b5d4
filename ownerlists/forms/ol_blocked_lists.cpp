/*
 * Edits and checks the encumbrances and the securities in delivery that belong to the current
 * balance row. The list classes take the security from that balance and pass it to their item
 * forms, both for editing and for row checks. For a delivery, the entered registration number is
 * looked up among the corporate action's orders, whose number, date and rest are copied into the
 * row, while OrderRegNumHolders finds who already holds the number. An item form must receive its
 * security before its lookups and checks run, since the queries filter on it.
 */
#include "ol_blocked_lists.h"

#include "ui_ol_blocked_item.h"
#include "ui_ol_frozen_item.h"

#include "ol_sec_balances.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/text/bcd.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QLineEdit>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One name for the index that the duplicate check adds, tests for and searches; the three uses
// must agree.
const QString kFrozenRegNumIndex = u"frozen_reg_num"_s;

// Callers get a reference that is never null: a missing model falls back to the open list, and if
// there is none either, an exception ends the call.
TDBOrder62 &modelOrOpen(TDBOrder62 *model)
{
    TDBOrder62 *found = model ? model : OpenOrder62Model();
    if (!found)
        throw Exception(u"Список владельцев не открыт."_s);
    return *found;
}

// The list's account for the corporate action's orders: the order's own, when it names one.
QString listAccount(TDBOrder62 &model)
{
    TDataSet *order = model.OrderDataSet();
    // An empty result means "do not filter by account". It comes from a missing, closed or empty
    // order as well as from a blank account field.
    if (!order || !order->Active() || order->IsEmpty())
        return {};
    const TField *account = order->FindField(u"account_code"_s);
    return account ? account->AsString().trimmed() : QString();
}

// The value as the decimal field takes it: the depository's rest may come with a "," before
// the fraction.
QVariant normalizedQuantity(const QVariant &rest)
{
    // A null or invalid rest gives an invalid variant, which empties the target field instead of
    // writing a zero.
    if (rest.isNull() || !rest.isValid())
        return {};
    // "1250,75" is parsed as "1250.75". Text that is still not a number gives an invalid variant,
    // so the quantity is left empty.
    const std::optional<TBcd> value =
        TBcd::FromText(rest.toString().trimmed().replace(u',', u'.'));
    return value ? QVariant(value->ToText()) : QVariant();
}

// "code name" of a holder.
QString holderText(const QString &code, const QString &name)
{
    // The outer trim removes the joining space when the code or the name is empty: "A1" with no
    // name gives "A1".
    return QString(code.trimmed() + u' ' + name.trimmed()).trimmed();
}

} // namespace

// The orders without their order (FrozenOrdersSql adds it); a found number narrows it. The
// account is compared only when the list names one.
static QString frozenOrdersSelect(bool withAccount)
{
    // The :account placeholder is present only with withAccount, so the arguments must carry an
    // account in exactly that case. The selected linked_reg_no is an empty placeholder column,
    // whose text SetSecurity supplies on display.
    return u"select ol_carest_id, reg_no, create_dat, contr_d_id, rest, "
           "'' as linked_reg_no from ol_corp_action_rests where corp_action_id = :corp_action_id "
           "and rest_type = '2' and reg_no is not null and reg_no <> '' and security_c = :security_c"_s +
           (withAccount ? u" and depo_acc_c = :account"_s : QString());
}

QString FrozenOrdersSql(TDBOrder62 &model)
{
    return frozenOrdersSelect(!listAccount(model).isEmpty()) + u" order by reg_no"_s;
}

// Takes the account from the same listAccount call as FrozenOrdersSql, so the text and the
// arguments agree as long as the order's account does not change between the two calls.
QVariantMap FrozenOrdersArgs(TDBOrder62 &model, const QString &securityCode)
{
    QVariantMap args{{u"corp_action_id"_s, model.CorpActionID()}, {u"security_c"_s, securityCode}};
    if (const QString account = listAccount(model); !account.isEmpty())
        args.insert(u"account"_s, account);
    return args;
}

// Looks in two places: first the database, for the lists registered under this corporate action,
// then this list's own delivery rows, for numbers the database did not return. A number with no
// holder in either is absent from the map, so callers read it with value() and get an empty
// string.
QMap<QString, QString> OrderRegNumHolders(TDBOrder62 &model, const QStringList &regNos)
{
    QMap<QString, QString> holders;
    if (regNos.isEmpty())
        return holders;
    // The parameter names are made here, one per number; the numbers themselves are bound.
    QVariantMap args{{u"corp_action_id"_s, model.CorpActionID()}};
    QStringList names;
    // Two numbers produce "in (:n0, :n1)" with the arguments n0 and n1. Only the generated names
    // enter the SQL text, so the numbers need no quoting.
    for (int i = 0; i < regNos.size(); ++i) {
        names << u":n%1"_s.arg(i);
        args.insert(u"n%1"_s.arg(i), regNos.at(i));
    }
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select b.order_reg_num, sh.sh_dtl_code, sh.short_name from (((ol_shareholders sh "
            "inner join (ol_sec_balances bl inner join ol_blocked b on "
            "bl.ol_sec_balance_id = b.ol_sec_balance_id) on sh.ol_shareholder_id = "
            "bl.ol_shareholder_id) inner join ol_register_list rl on sh.ol_register_id = "
            "rl.ol_register_id) inner join ol_corp_actions co on rl.doc_id = co.doc_id) "
            "where co.corp_action_id = :corp_action_id and b.order_reg_num in (%1) "
            "order by b.ol_blocked_id"_s.arg(names.join(u", "_s)),
            args);
        // Rows come ordered by ol_blocked_id and a number already present is skipped, so the
        // holder with the lowest id stands when several share a number.
        for (query.First(); !query.Eof(); query.Next()) {
            const QString number = query.Field(0)->AsString();
            if (!holders.contains(number))
                holders.insert(number, holderText(query.Field(1)->AsString(),
                                                  query.Field(2)->AsString()));
        }
    }
    // Numbers the registered list does not hold: the list's own rows in delivery.
    QMap<QString, QString> own;
    TDataSet &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    TDataSet &shareholders = model.GetDataSet(TDBOrder62::dsShareholders);
    // Field positions are looked up once here, since they are used for each matching row inside
    // the walk below.
    const int balanceHolder = balances.FieldByName(u"ol_shareholder_id"_s).Index();
    const int holderCode = shareholders.FieldByName(u"sh_dtl_code"_s).Index();
    const int holderName = shareholders.FieldByName(u"short_name"_s).Index();
    // The indexes stay on the datasets after this call, hence the test before adding: a later call
    // finds them under the same names.
    if (!balances.HasIndex(u"frames_balance_key"_s))
        balances.AddIndex(u"frames_balance_key"_s, u"ol_sec_balance_id"_s);
    if (!shareholders.HasIndex(u"frames_holder_key"_s))
        shareholders.AddIndex(u"frames_holder_key"_s, u"ol_shareholder_id"_s);
    model.ForEveryRow(TDBOrder62::dsFrozen, [&](TDataSet &set, int row) {
        const QString number =
            set.RowValue(row, set.FieldByName(u"order_reg_num"_s).Index()).toString();
        // Skips rows whose number was not asked for, and those the database has already answered,
        // so the registered holder takes precedence.
        if (!regNos.contains(number) || holders.contains(number))
            return;
        const QVariant balanceId =
            set.RowValue(row, set.FieldByName(u"ol_sec_balance_id"_s).Index());
        // Follows the keys from the delivery row to its balance and from there to the shareholder.
        // Unlike the database part, insert replaces an earlier entry, so the last row walked
        // decides when the list repeats a number.
        for (const TBookmark balance : balances.FindKeyRecords(u"frames_balance_key"_s, balanceId)) {
            const QVariant holderId = balances.BookmarkValue(balance, balanceHolder);
            for (const TBookmark holder :
                 shareholders.FindKeyRecords(u"frames_holder_key"_s, holderId))
                own.insert(number, holderText(shareholders.BookmarkValue(holder, holderCode).toString(),
                                              shareholders.BookmarkValue(holder, holderName).toString()));
        }
    });
    // Merged after the walk, so during it the holders map contains just the database's answers.
    // The keys cannot collide, because numbers already in it were skipped.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        holders.insert(it.key(), it.value());
    return holders;
}

// ---------------------------------------------------------------------------------------------
// Securities in delivery

TfrmOlFrozenItem::TfrmOlFrozenItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , m_ui(std::make_unique<Ui::TfrmOlFrozenItem>())
{
    m_ui->setupUi(pnBody());
    setWindowTitle(u"Ценные бумаги в поставке"_s);
    SetupCodeNameLookup(*m_ui->edRegNum, u"reg_no"_s, u"contr_d_id"_s,
                        u"Поручения на списание ценных бумаг"_s, nullptr);
    m_ui->edRegNum->setMaxLength(18);
    m_ui->edRegNum->SetNameNotFoundStr(QString());
    DataSource().BindControl(m_ui->edRegNum, u"order_reg_num"_s);
    DataSource().Bind(m_ui->edOrderNum, u"order_num"_s);
    DataSource().Bind(m_ui->edQuantity, u"blocked_quantity"_s);
    connect(m_ui->edRegNum, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances) { edRegNumChange(); });
    FormCreate();
}

TfrmOlFrozenItem::~TfrmOlFrozenItem() = default;

TDBCodeEdit *TfrmOlFrozenItem::edRegNum() const { return m_ui->edRegNum; }
QLineEdit *TfrmOlFrozenItem::edLinked() const { return m_ui->edLinked; }
QLineEdit *TfrmOlFrozenItem::edOrderNum() const { return m_ui->edOrderNum; }

TDBOrder62 &TfrmOlFrozenItem::model() const
{
    return modelOrOpen(m_model);
}

void TfrmOlFrozenItem::SetSecurity(TDBOrder62 *model, const QString &code, const QString &name)
{
    // Must come first: the SQL and arguments below are built through model(), which reads this
    // member.
    m_model = model;
    m_securityCode = code;
    m_ui->edSecCode->setText(code);
    m_ui->edSecName->setText(name);
    m_ui->edRegNum->SetSQLText(FrozenOrdersSql(this->model()), FrozenOrdersArgs(this->model(), code));
    // The selection's column of holders: one statement for every number the lookup lists.
    m_ui->edRegNum->GetLookupDataSet().AfterOpen = [this](TDataSet &lookup) {
        QStringList numbers;
        const int regNo = lookup.FieldByName(u"reg_no"_s).Index();
        for (int row = 0; row < lookup.RecordCount(); ++row)
            numbers << lookup.RowValue(row, regNo).toString();
        const QMap<QString, QString> holders = OrderRegNumHolders(this->model(), numbers);
        // The map is captured by value because it is local to the handler, while the text is
        // requested later, whenever the lookup shows a row.
        lookup.FieldByName(u"linked_reg_no"_s).OnGetText = [holders](const TField &field, bool) {
            return holders.value(field.DataSet().FieldByName(u"reg_no"_s).AsString());
        };
    };
    showLinked();
}

void TfrmOlFrozenItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
}

void TfrmOlFrozenItem::showLinked()
{
    const QString number = m_ui->edRegNum->text().trimmed();
    // Tests the member rather than calling model(), so a form that has not been given its security
    // shows a blank holder instead of throwing.
    m_ui->edLinked->setText(number.isEmpty() || !m_model
                                ? QString()
                                : OrderRegNumHolders(*m_model, {number}).value(number));
    QString date;
    if (TDataSet *set = DataSource().DataSet(); set && set->Active() && !set->IsEmpty()) {
        if (const TField *field = set->FindField(u"order_date"_s); field && !field->IsNull())
            date = field->AsDateTime().toString(u"dd.MM.yyyy"_s);
    }
    m_ui->edOrderDate->setText(date);
}

void TfrmOlFrozenItem::edRegNumChange()
{
    // A change reported while the form is hidden or in check mode comes from rows being shown, not
    // from the user, and must not overwrite their stored values. A closed or read-only dataset is
    // left alone as well.
    TDataSet *set = DataSource().DataSet();
    // Writing the fields shows the row again in the code edit, which tells of a change again.
    if (m_changing || !isVisible() || !set || !set->Active() || set->ReadOnly() || CheckMode())
        return;
    m_changing = true;
    // The guard also clears the flag when the model lookup or the query throws; a flag left set
    // would make later changes of the number be ignored.
    const auto done = qScopeGuard([this] { m_changing = false; });
    const QString number = m_ui->edRegNum->text().trimmed();
    QVariantMap args = FrozenOrdersArgs(model(), m_securityCode);
    args.insert(u"reg_no"_s, number);
    TQuerySlot slot;
    // The presence of the account argument decides whether the condition is added, which keeps the
    // placeholders and the bound values in step.
    TQVTQuery &query = slot.Open(frozenOrdersSelect(args.contains(u"account"_s)) + u" and reg_no = :reg_no"_s, args);
    // A row already being inserted or edited keeps its state; only a browsed row needs to be
    // opened for editing.
    if (set->State() == TDataSetState::Browse)
        set->Edit();
    // The number first: the other fields' changes show the row again in every control.
    if (set->FieldByName(u"order_reg_num"_s).AsString() != number)
        set->FieldByName(u"order_reg_num"_s).SetValue(number);
    // A known number brings its order's details. An empty or unknown one clears all three fields,
    // so that the previous order's number, date and quantity do not remain beside the new
    // registration number.
    if (!number.isEmpty() && !IsEmptyDS(query)) {
        set->FieldByName(u"order_num"_s).SetValue(query.FieldByName(u"contr_d_id"_s).Value());
        set->FieldByName(u"order_date"_s).SetValue(query.FieldByName(u"create_dat"_s).Value());
        set->FieldByName(u"blocked_quantity"_s)
            .SetValue(normalizedQuantity(query.FieldByName(u"rest"_s).Value()));
    } else {
        set->FieldByName(u"order_num"_s).SetValue(QString());
        set->FieldByName(u"order_date"_s).SetValue(QVariant());
        set->FieldByName(u"blocked_quantity"_s).SetValue(QVariant());
    }
    showLinked();
}

bool TfrmOlFrozenItem::CheckData()
{
    bool ok = TfrmDirectoryItemBase::CheckData();
    TDataSet *set = DataSource().DataSet();
    if (!set || !set->Active() || set->IsEmpty())
        return ok;
    // Read from the row, not the edit: in a list's check the editor walks rows unseen.
    const QString number = set->FieldByName(u"order_reg_num"_s).AsString().trimmed();
    if (number.isEmpty())
        return ok;
    // The search by number also finds the row being checked, so its id is needed to tell it from
    // the others.
    const QVariant ownId = set->FieldByName(u"ol_blocked_id"_s).Value();
    if (!set->HasIndex(kFrozenRegNumIndex))
        set->AddIndex(kFrozenRegNumIndex, u"order_reg_num"_s, {false, true});
    const int idField = set->FieldByName(u"ol_blocked_id"_s).Index();
    // If rows with ids 5 and 8 share a number, checking row 5 skips itself, meets row 8 and
    // reports. One duplicate is enough, so the loop stops there and a third row adds no second
    // message.
    for (const TBookmark other : set->FindKeyRecords(kFrozenRegNumIndex, number)) {
        if (set->BookmarkValue(other, idField).toString() == ownId.toString())
            continue;
        SyntaxChecker().AddError(
            lvError,
            u"Списание ценных бумаг %1 по поручению депо %2 сопоставлено нескольким клиентам"_s
                .arg(m_securityCode, number),
            m_ui->edRegNum, -1);
        ok = false;
        break;
    }
    // Separately from the duplicate test, the number must exist among the corporate action's
    // orders for this security (and account, when one is named). Both errors can be reported for
    // the same row.
    QVariantMap args = FrozenOrdersArgs(model(), m_securityCode);
    args.insert(u"reg_no"_s, number);
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(frozenOrdersSelect(args.contains(u"account"_s)) + u" and reg_no = :reg_no"_s,
                                       args);
    if (IsEmptyDS(query)) {
        SyntaxChecker().AddError(
            lvError,
            u"Рег. номер поручения на списание со счета %1 не совпадает с указанными в КД"_s.arg(number),
            m_ui->edRegNum, -1);
        ok = false;
    }
    return ok;
}

void TfrmOlFrozenItem::CheckBeforeSave(QString &errorText)
{
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
    AppendRequiredMessage(errorText, m_ui->edRegNum, u"Рег. Номер ЖВТ"_s);
}

// ---------------------------------------------------------------------------------------------
// Encumbrances

TfrmOlBlockedItem::TfrmOlBlockedItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , m_ui(std::make_unique<Ui::TfrmOlBlockedItem>())
{
    m_ui->setupUi(pnBody());
    setWindowTitle(u"Указать обременение ЦБ"_s);
    DataSource().BindControl(m_ui->edBlockType, u"block_type_code"_s);
    DataSource().Bind(m_ui->edQuantity, u"blocked_quantity"_s);
    DataSource().Bind(m_ui->edNarrative, u"block_type_narrative"_s);
    connect(m_ui->edBlockType, &TCustomCodeEdit::codeChanged, this, [this](TChangeCircumstances) {
        // Uses the same code group and narrative edit as SetupChecks passes to
        // SetupPartadCodeEdit; the two calls need to stay in agreement.
        CodeEditUtil().UpdateNameEdit(GetChecks(), *m_ui->edBlockType, u"BLOK"_s, m_ui->edNarrative);
    });
    FormCreate();
}

TfrmOlBlockedItem::~TfrmOlBlockedItem() = default;

TDBCodeEdit *TfrmOlBlockedItem::edBlockType() const { return m_ui->edBlockType; }

void TfrmOlBlockedItem::SetSecurity(const QString &code, const QString &name)
{
    m_ui->edSecCode->setText(code);
    m_ui->edSecName->setText(name);
}

void TfrmOlBlockedItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddCheck(u"blocked_quantity"_s, u"Количество"_s, TCheckKind::ckRequired);
    CodeEditUtil().SetupPartadCodeEdit(GetChecks(), *m_ui->edBlockType, u"Вид обременения"_s,
                                       u"BLOK"_s, u"Виды обременения"_s, m_ui->edBlockTypeName,
                                       m_ui->edNarrative);
    GetChecks().AddCheck(u"block_type_code"_s, u"Вид обременения"_s, TCheckKind::ckRequired);
}

void TfrmOlBlockedItem::CheckBeforeSave(QString &errorText)
{
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
    AppendRequiredMessage(errorText, m_ui->edQuantity, u"Количество"_s);
}

// ---------------------------------------------------------------------------------------------
// The lists

TfrmOlBlockedBase::TfrmOlBlockedBase(QWidget *parent, const QString &category)
    : TfrmCustomList(parent)
    , m_category(category)
{
    SetKeyFieldName(u"ol_blocked_id"_s);
    // Rows added through the list are stamped with its category, "FRZ" for deliveries and "BLK"
    // for encumbrances.
    SetNewRowValues({{u"blocked_category"_s, category}});
    // Both columns ignore the row they are asked about: the security belongs to the current
    // balance, so every row shows the same one. It is read on each call, not stored, and so
    // follows a move to another balance.
    const auto code = [this](const TDataSet &, int) { return securityCode(); };
    const auto name = [this](const TDataSet &, int) { return securityName(); };
    AddColumn(u"sec_code"_s, u"Код ценной бумаги"_s, 13, code);
    AddColumn(u"sec_name"_s, u"Краткое наименование"_s, 20, name);
}

void TfrmOlBlockedBase::Bind(TDBOrder62 *model, int dataSetIndex)
{
    // Stores the argument as given. When it is null, model() looks for the open list again on each
    // call and throws once none is open.
    m_model = model;
    TDBOrder62 &found = this->model();
    SetIndexList(&found.IndexList());
    ShowQuantitiesPlain(found.GetDataSet(dataSetIndex), {u"blocked_quantity"_s});
    SetDataSet(&found.GetDataSet(dataSetIndex));
}

TDBOrder62 &TfrmOlBlockedBase::model() const
{
    return modelOrOpen(m_model);
}

QString TfrmOlBlockedBase::securityCode() const
{
    const TDataSet &balances = model().GetDataSet(TDBOrder62::dsSecBalances);
    // With no balance row there is no security, and the item forms then receive an empty code.
    return balances.Active() && !balances.IsEmpty()
               ? balances.FieldByName(u"proprietary_security_code"_s).AsString().trimmed()
               : QString();
}

QString TfrmOlBlockedBase::securityName() const
{
    return model().GetSecurityName(securityCode());
}

TfrmOlFrozen::TfrmOlFrozen(QWidget *parent)
    : TfrmOlBlockedBase(parent, u"FRZ"_s)
{
    SetCaption(u"Из них ценные бумаги в поставке по поручениям на списание со счета депо"_s);
    AddColumn(u"order_num"_s, u"Исх. № поручения депо на списание ценных бумаг"_s, 19);
    AddColumn(u"order_date"_s, u"Дата поручения депо"_s, 11);
    AddColumn(u"order_reg_num"_s, u"Рег. номер ЖВТ"_s, 13);
    AddColumn(u"blocked_quantity"_s, u"Количество"_s, 20);
    SetHeaderRowCount(2);
    SetItemClass(TItemClass::Of<TfrmOlFrozenItem>());
}

TfrmOlFrozen::~TfrmOlFrozen() = default;

void TfrmOlFrozen::SetupItemForm(TfrmDirectoryItemBase &form)
{
    TfrmOlBlockedBase::SetupItemForm(form);
    // The form needs the security before its number lookup is used, since SetSecurity builds the
    // query from the code. The resolved model is passed, so the form's own pointer is never null
    // here.
    if (auto *item = qobject_cast<TfrmOlFrozenItem *>(&form))
        item->SetSecurity(&model(), securityCode(), securityName());
}

void TfrmOlFrozen::BeginRowChecks()
{
    TfrmOlBlockedBase::BeginRowChecks();
    // The check form is a separate route from SetupItemForm. Its CheckData filters orders by the
    // stored security code, so the current balance's security is set again before the rows are
    // walked.
    if (auto *item = qobject_cast<TfrmOlFrozenItem *>(CheckForm()))
        item->SetSecurity(&model(), securityCode(), securityName());
}

TfrmOlBlocked::TfrmOlBlocked(QWidget *parent)
    : TfrmOlBlockedBase(parent, u"BLK"_s)
{
    SetCaption(u"Из них обременено обязательствами"_s);
    AddColumn(u"block_type_code"_s, u"Вид обременения"_s, 22);
    AddColumn(u"blocked_quantity"_s, u"Количество"_s, 25);
    SetHeaderRowCount(1);
    SetItemClass(TItemClass::Of<TfrmOlBlockedItem>());
}

TfrmOlBlocked::~TfrmOlBlocked() = default;

void TfrmOlBlocked::SetupItemForm(TfrmDirectoryItemBase &form)
{
    TfrmOlBlockedBase::SetupItemForm(form);
    // An encumbrance needs the security just for display, so no model is passed, unlike for
    // deliveries.
    if (auto *item = qobject_cast<TfrmOlBlockedItem *>(&form))
        item->SetSecurity(securityCode(), securityName());
}

void TfrmOlBlocked::BeginRowChecks()
{
    TfrmOlBlockedBase::BeginRowChecks();
    // CheckForm may be null or of another class; the cast then gives null and the step is skipped.
    if (auto *item = qobject_cast<TfrmOlBlockedItem *>(CheckForm()))
        item->SetSecurity(securityCode(), securityName());
}

} // namespace tarn
