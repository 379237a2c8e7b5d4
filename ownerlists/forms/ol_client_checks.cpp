/*
 * Checks the current shareholder of an owner list for repeated entries, presence in the
 * depository's registered list, and payment details that do not fit. The functions read the
 * current row of the model's shareholders dataset, so the model must stand on the owner to be
 * checked before a call; other entries are searched through cursor clones with a scanner keyed by
 * code and account. Results go back as text, a flag or a list of findings, and showing them is
 * left to the caller. The owner-list message templates are shared state, switched by counted
 * guards. The dialog-based checks are delegated to two client dialogs kept together in one object.
 */
#include "ol_client_checks.h"

#include "ol_select_from_directory.h"
#include "ol_select_from_registered.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/system_settings.h>
#include <ownerlists/lookups/shareholder_scanner.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/check_kind.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty shareholders dataset gives '', so the callers compare blanks instead of reading a row
// that is not there. A wrong field name is not covered by this, since the lookup is FieldByName.
QString holderText(TDBOrder62 &model, const QString &name)
{
    const TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
    return holder.IsEmpty() ? QString() : holder.FieldByName(name).AsString();
}

// Turns a folder's id into its category code, trimmed and in upper case so that it can be compared
// with literals such as "CHN". The search moves the cursor of the register-lists clone; an id that
// is not found gives ''.
QString listCategory(TDBOrder62 &model, const QVariant &registerId)
{
    TCursorClone &lists = model.GetCloneDataSet(TDBOrder62::dsRegisterLists);
    if (!lists.Locate(u"ol_register_id"_s, registerId))
        return {};
    return lists.FieldByName(u"register_list_category"_s).AsString().trimmed().toUpper();
}

// Compared with the first five characters of the account: one beginning "40818" matches, whatever
// follows.
const QStringList kAdvisedAgainst = {u"30401"_s, u"40818"_s, u"47407"_s,
                                     u"47408"_s, u"47422"_s, u"47423"_s};

} // namespace

void SetOwnerListCheckMessages()
{
    TErrorMessage &messages = ErrorMessages();
    messages.SetMessage(TCheckKind::ckRequired,
                        u"Поле \"%s\" обязательно к заполнению. Информация о владельце ценных "
                        "бумаг не будет передана реестродержателю /эмитенту / платежному агенту"_s);
    messages.SetMessage(TCheckKind::ckRecommended,
                        u"Поле \"%s\" желательно к заполнению. Права владельца ценных бумаг "
                        "могут быть нарушены"_s);
    messages.SetMessage(TCheckKind::ckMustBeEmpty,
                        u"Заполнено не используемое ЖВТ поле \"%s\", указанная Вами в данном "
                        "поле информация не будет передана реестродержателю /эмитенту / "
                        "платежному агенту"_s);
}

void ResetOwnerListCheckMessages()
{
    ErrorMessages().SetDefaults();
}

namespace {
int ownerListMessagesDepth = 0; // guards alive, GUI thread
} // namespace

TOwnerListCheckMessages::TOwnerListCheckMessages()
{
    // Only the step from 0 installs the templates and only the return to 0 restores the defaults.
    // With two nested guards the count runs 1, 2, 1, 0, so the inner one ending changes nothing.
    if (ownerListMessagesDepth++ == 0)
        SetOwnerListCheckMessages();
}

TOwnerListCheckMessages::~TOwnerListCheckMessages()
{
    if (--ownerListMessagesDepth == 0)
        ResetOwnerListCheckMessages();
}

QString FindRepeatedEntry(TDBOrder62 &model, const QString &category, bool acceptChangeBlocks)
{
    const QVariant ownId = holderText(model, u"ol_shareholder_id"_s);
    const QString ownCategory = listCategory(model, holderText(model, u"ol_register_id"_s));
    TCursorClone &clone = model.GetCloneDataSet(TDBOrder62::dsShareholders);
    TShareholderScanner scanner;
    scanner.Start(clone, holderText(model, u"sh_dtl_code"_s), category,
                  holderText(model, u"account_code"_s));
    while (scanner.Next()) {
        // The current entry has the same code and account as itself, so the scan can meet it;
        // without this test an owner could be reported as its own repeat.
        if (clone.FieldByName(u"ol_shareholder_id"_s).AsString() == ownId.toString())
            continue;
        const QString other = listCategory(model, clone.FieldByName(u"ol_register_id"_s).Value());
        const QString ownCaption = GetRegisterListCaption(model.MessageFunction(), ownCategory);
        const QString otherCaption = GetRegisterListCaption(model.MessageFunction(), other);
        if (other != ownCategory)
            return u"Владелец включен в папки \"%1\" и \"%2\""_s.arg(ownCaption, otherCaption);
        // Past the folder test both entries are in folders of the same category, so this lets
        // through CHN beside CHN and goes on scanning. CHN beside another category has already
        // been reported, whatever the flag says.
        if (acceptChangeBlocks && other == u"CHN"_s)
            continue;
        const QString suffix = category == u"DEL"_s && ownCategory == u"REP"_s
                                   ? u" к удалению из списка"_s
                                   : QString();
        return u"Владелец неоднократно указан в папке \"%1\"%2"_s.arg(ownCaption, suffix);
    }
    return {};
}

bool InRegisteredList(TDBOrder62 &model)
{
    TDBOrder62 *registered = model.GetCorpActionList();
    if (!registered)
        return false;
    TShareholderScanner scanner;
    // No category is passed: the registered list is asked only about the code and account.
    scanner.Start(registered->GetCloneDataSet(TDBOrder62::dsShareholders),
                  holderText(model, u"sh_dtl_code"_s), {}, holderText(model, u"account_code"_s));
    return scanner.Next();
}

bool InRegisteredListAlready(TDBOrder62 &model)
{
    const TRegisterListCategory category = model.GetRegisterListCategory();
    // The cheap conditions come first, so the registered list is scanned only for a new or
    // replacing owner when the message function is 2.
    if ((category != TRegisterListCategory::Add && category != TRegisterListCategory::Rep) ||
        model.MessageFunction() != 2 || !InRegisteredList(model))
        return false;
    if (category != TRegisterListCategory::Rep ||
        holderText(model, u"account_type"_s).trimmed() != u"02"_s)
        return true;
    // The trust manager replacing itself on the same account.
    const QString ownList = holderText(model, u"ol_register_id"_s);
    TCursorClone &clone = model.GetCloneDataSet(TDBOrder62::dsShareholders);
    TShareholderScanner scanner;
    // Looks for the removed half of the replacement. A DEL entry with the same code and account
    // and the same ol_register_id makes the answer false; one found only under another register id
    // leaves it true.
    scanner.Start(clone, holderText(model, u"sh_dtl_code"_s), u"DEL"_s,
                  holderText(model, u"account_code"_s));
    while (scanner.Next())
        if (clone.FieldByName(u"ol_register_id"_s).AsString() == ownList)
            return false;
    return true;
}

// The two tests are independent, so one call can return both findings, the payer's first. An empty
// list means neither test objected.
QList<TOwnerListClientFinding> CheckPaymentsOfClient(TDBOrder62 &model)
{
    QList<TOwnerListClientFinding> findings;
    if (!model.CheckPayerINN())
        findings.append({u"Не допускается перечисление средств лицу, отличному от владельца "
                         "ценных бумаг"_s,
                         u"pay_inn"_s, 3});
    if (!model.CheckBankPropCurrency()) {
        const QString listCurrency = model.GetOrderCurrencyCode().trimmed();
        const QString currency = model.GetDataSet(TDBOrder62::dsBankProps)
                                     .FieldByName(u"currency_c"_s)
                                     .AsString()
                                     .trimmed();
        findings.append({u"Валюта банковских реквизитов владельца (%1, код владельца: %2) не "
                         "соответствует валюте КД (%3)"_s.arg(
                             currency, holderText(model, u"sh_dtl_code"_s), listCurrency),
                         u"currency_c"_s, 3});
    }
    return findings;
}

QList<TOwnerListClientFinding> CheckPayAccountOfClient(TDBOrder62 &model)
{
    QList<TOwnerListClientFinding> findings;
    const QString prefix = holderText(model, u"pay_account_code"_s).trimmed().left(5);
    const QString payType = holderText(model, u"tm_pay_type"_s).trimmed();
    // A blank payment form is not reported here; for an account starting "30231" only a filled
    // form other than "6" is.
    if (prefix == u"30231"_s && !payType.isEmpty() && payType != u"6"_s)
        findings.append({u"При переводе денежных средств на корреспондентский счет зарубежного "
                         "банка надо использовать способ выплаты 6"_s,
                         u"pay_account_code"_s, 3});
    const TDataSet *order = model.OrderDataSet();
    // The order may be absent, closed, empty or without an issuer_code column. Each case leaves
    // the issuer blank, and the second test is then skipped.
    const TField *issuerField =
        order && order->Active() && !order->IsEmpty() ? order->FindField(u"issuer_code"_s) : nullptr;
    const QString issuer = issuerField ? issuerField->AsString().trimmed() : QString();
    // The installation's parameter is read only when it could matter.
    if (!issuer.isEmpty() && kAdvisedAgainst.contains(prefix) &&
        GetControlVar(u"H42"_s, u"EMIT_CODE"_s,
                      u"Эмитенты, чей платежный агент не рекомендует счета для получения дохода"_s)
            .contains(issuer))
        findings.append({u"Используется не рекомендуемый платежным агентом счет "_s + prefix +
                             u" для получения дохода. Возможен отказ в выплате по данным "
                             "реквизитам."_s,
                         u"pay_account_code"_s, -1});
    return findings;
}

namespace {

// Both client dialogs made once, invisible, over the model.
class TDialogClientChecks final : public TOwnerListClientChecks
{
public:
    // Never shown, so made without a parent: the caller's window may go first.
    explicit TDialogClientChecks(TDBOrder62 &model)
        : m_added(nullptr, model, TSelectClientMode::Add, true)
        , m_registered(nullptr, model, true)
    {
    }

    bool CheckAddedClient() override { return m_added.CheckData(); }
    bool CheckRegisteredClient() override { return m_registered.CheckData(); }

private:
    TfrmO62SelectFromDirectory m_added;
    TfrmO62SelectFromRegisteredList m_registered;
};

} // namespace

// The parent argument is deliberately left unnamed: the dialogs are made without one, and the
// returned object alone owns them.
std::unique_ptr<TOwnerListClientChecks> MakeOwnerListClientChecks(QWidget *, TDBOrder62 &model)
{
    return std::make_unique<TDialogClientChecks>(model);
}

} // namespace tarn
