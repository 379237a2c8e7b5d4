/*
 * Edits one row of payment requisites in either a rouble or a currency frame, and supplies the SQL
 * and the write mapping for the joined list those rows come from. ExecuteFrom drives it: it picks
 * the mode, attaches the rows, fills the row's mode fields, runs the dialog and then recomputes
 * the list's derived columns. The mode flag set by showMode decides which frame takes the rows,
 * does the checks and names the help page, so it has to be set before the rows are attached. The
 * derived class reuses this flow for the depository's own rows by replacing the row preparation,
 * the shown code and the write.
 */
#include "bank_props_item.h"

#include "ui_bank_props_item.h"

#include <directories/bank/bank_requisites_frames.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/forms/label_column.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The columns of bank_props the directory's rows carry (its person_code is the participant's,
// read from trzt_contragents).
const QStringList &bankPropColumns()
{
    // Serves both ways: ConstructDataSet selects these names and ApplyUpdates lets only them
    // through to the table. A column selected but not listed here is shown and never written. The
    // names must stay in lower case, because ApplyUpdates lowers a field's name before looking it
    // up.
    static const QStringList columns = {
        u"bank_prop_id"_s, u"person_id"_s,  u"person_type"_s, u"prop_curr"_s,  u"bank_name"_s,
        u"bank_city"_s,    u"bank_bic"_s,   u"bank_corr"_s,   u"inn"_s,        u"pay_accoun"_s,
        u"addition"_s,     u"currency_c"_s, u"ow_acc_n1"_s,   u"ow_acc_n2"_s,  u"ow_addr1"_s,
        u"ow_addr2"_s,     u"owner_inn"_s,  u"owner_iin"_s,   u"ow_acc"_s,     u"ow_swift"_s,
        u"ow_bn_n1"_s,     u"ow_bn_n2"_s,   u"ow_bn_a1"_s,    u"ow_bn_a2"_s,   u"ow_b_swift"_s,
        u"ow_b_bic"_s,     u"bank_acc_c"_s, u"md_bn_n1"_s,    u"md_bn_n2"_s,   u"md_bn_a1"_s,
        u"md_bn_a2"_s,     u"md_b_swift"_s, u"md_b_bic"_s,    u"kpp"_s,        u"proper_cod"_s,
        u"pay_name"_s,     u"bp_add_info"_s};
    return columns;
}

// A column the rows lack reads as an empty string, so the callers need not know which statement
// the rows came from.
QString text(const TDataSet &rows, const QString &field)
{
    const TField *found = rows.FindField(field);
    return found ? found->AsString() : QString();
}

} // namespace

TfrmDirectoryItemBankProp::TfrmDirectoryItemBankProp(QWidget *parent)
    : TfrmDirectoryItemBankProp(u"Банковские реквизиты"_s, parent)
{
    // Called here and not in the protected constructor, because virtual calls made during
    // construction reach only the class whose constructor is running. Each class therefore calls
    // it at the end of its own public constructor.
    FormCreate();
}

TfrmDirectoryItemBankProp::TfrmDirectoryItemBankProp(const QString &caption, QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemBankProp>())
    , m_roubleFrame(new TfrmRubleRequisitions2(pnBody()))
    , m_currencyFrame(new TfrmCurrencyReq2(pnBody()))
{
    ui->setupUi(pnBody());
    setWindowTitle(caption);
    m_roubleFrame->setObjectName(u"frmRubleRequisitions"_s);
    m_currencyFrame->setObjectName(u"frmCurrencyRequisitions"_s);
    ui->layFrames->addWidget(m_roubleFrame);
    ui->layFrames->addWidget(m_currencyFrame);
    // Agrees with m_rouble, which starts as true; showMode changes both together.
    m_currencyFrame->hide();
    SetupCodeNameLookup(*ui->cePersonCode, u"person_code"_s, u"short_name"_s,
                        u"Депоненты"_s, ui->edPersonName);
    ui->cePersonCode->SetSQLText(u"select * from q_persons"_s);
    // The participant is only displayed: ExecuteFrom fills the code through ShownPersonCode and
    // nothing typed here could reach the row.
    ui->cePersonCode->setReadOnly(true);
    ui->cePersonCode->setEnabled(false);
    ui->edPersonName->setEnabled(false);
    DataSource().Bind(ui->edDictProperCode, u"proper_cod"_s);
}

TfrmDirectoryItemBankProp::~TfrmDirectoryItemBankProp() = default;

QString TfrmDirectoryItemBankProp::ConstructDataSet()
{
    QStringList columns;
    for (const QString &column : bankPropColumns())
        columns << u"bp."_s + column;
    // The derived columns pick their source by prop_curr, where anything but 'R', null included,
    // counts as currency. The bank name parts are coalesced because joining a null gives null:
    // 'ABC' and null become 'ABC ' and are trimmed to 'ABC'. ExecuteFrom computes the same four
    // columns after an edit, so a change to a rule here must be repeated there.
    return u"select "_s + columns.join(u", "_s) +
           u", case when bp.prop_curr = 'R' then bp.bank_name "
           "else trim(coalesce(bp.ow_bn_n1, '') || ' ' || coalesce(bp.ow_bn_n2, '')) end "
           "as bank_nm, "
           "case when bp.currency_c is null or bp.currency_c = '' then 'RUB' "
           "else bp.currency_c end as currency_code, "
           "case when bp.prop_curr = 'R' then bp.pay_accoun else bp.ow_acc end as account, "
           "case when bp.prop_curr = 'R' then bp.bank_bic else bp.ow_swift end as bic, "
           "tc.person_code as person_code, tc.short_name as short_name "
           "from trzt_contragents tc inner join bank_props bp "
           "on (tc.trzt_contragent_id = bp.person_id and bp.person_type = 'DO') "
           "order by tc.person_code, bp.proper_cod"_s;
}

TframeCustomBankRequisition &TfrmDirectoryItemBankProp::Requisites() const
{
    if (m_rouble)
        return *m_roubleFrame;
    return *m_currencyFrame;
}

// Must run before SetDataSet, Requisites or SetupHelp are used for a row, since they all read
// m_rouble.
void TfrmDirectoryItemBankProp::showMode(bool rouble)
{
    m_rouble = rouble;
    m_roubleFrame->setVisible(rouble);
    m_currencyFrame->setVisible(!rouble);
    // The code rows stand below the requisites as rows of the shown frame.
    AlignWithLabelColumn((rouble ? static_cast<QWidget *>(m_roubleFrame) : m_currencyFrame)->layout(),
                         ui->layProperCode);
    setWindowTitle(u"Платежные реквизиты для расчетов "_s +
                   (rouble ? u"в рублях"_s : u"в валюте"_s));
}

void TfrmDirectoryItemBankProp::SetDataSet(TDataSet *dataSet)
{
    // The hidden frame lets go of the rows, so that its checks stay out of the way.
    (m_rouble ? static_cast<TFrameBaseTypeF *>(m_currencyFrame) : m_roubleFrame)
        ->SetDataSet(nullptr);
    Requisites().SetDataSet(dataSet);
    TfrmDirectoryItemBase::SetDataSet(dataSet);
}

void TfrmDirectoryItemBankProp::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddCheck(u"proper_cod"_s, u"Код реквизитов"_s, TCheckKind::ckRequired);
}

void TfrmDirectoryItemBankProp::PrepareRow(TDataSet &rows)
{
    // The identifier is taken only for a new row that has none yet, so preparing the same row
    // twice does not use up a second number.
    TField *id = rows.FindField(u"bank_prop_id"_s);
    if (rows.State() == TDataSetState::Insert && id && id->IsNull())
        id->SetValue(DocCounters().NextId(u"bank_prop_id"_s));
    // ConstructDataSet joins only rows of type 'DO'; a new row without it would be missing when
    // the list is read again.
    if (TField *type = rows.FindField(u"person_type"_s);
        type && rows.State() == TDataSetState::Insert && type->IsNull())
        type->SetValue(u"DO"_s);
}

// Needs attached rows, which ExecuteFrom has checked. A trzt_contragent_id column takes
// precedence; otherwise person_id is used only when the row has no person_code. With person_code
// empty and person_id 42, the code is read from the participant whose identifier is 42. An
// identifier that matches no participant gives an empty string.
QString TfrmDirectoryItemBankProp::ShownPersonCode() const
{
    const TDataSet &rows = *DataSource().DataSet();
    // A participant's code by its identifier; a row read with the participant carries it.
    QString id;
    if (const TField *contragent = rows.FindField(u"trzt_contragent_id"_s))
        id = contragent->AsString();
    else if (text(rows, u"person_code"_s).isEmpty())
        id = text(rows, u"person_id"_s);
    if (id.isEmpty())
        return text(rows, u"person_code"_s);
    TQuerySlot slot;
    TQVTQuery &found =
        slot.Open(u"select person_code from trzt_contragents where trzt_contragent_id = :id"_s,
                  {{u"id"_s, id.toLongLong()}});
    return found.Eof() ? QString() : found.Field(0)->AsString();
}

bool TfrmDirectoryItemBankProp::ExecuteFrom(const QObject *sender)
{
    TDataSet *rows = DataSource().DataSet();
    if (!rows || !rows->Active())
        return false;
    // Remembered now because the Post further down and the dialog itself can change the row's
    // state.
    const bool inserting = rows->State() == TDataSetState::Insert;
    // A new row has no prop_curr to go by, so the name of the pressed button decides. A null
    // sender or any other button gives the currency mode.
    const bool rouble =
        inserting ? sender &&
                        sender->objectName().compare(u"btnAddRoubleRequisitions"_s,
                                                     Qt::CaseInsensitive) == 0
                  : text(*rows, u"prop_curr"_s) == u"R"_s;
    // A read-only form leaves an existing row in browse state, so the block that fills the mode
    // fields is skipped and viewing does not change the row.
    if (!inserting && !IsReadOnly())
        EnsureEditState(*rows);
    showMode(rouble);
    SetDataSet(rows);
    if (rows->State() == TDataSetState::Edit || rows->State() == TDataSetState::Insert) {
        PrepareRow(*rows);
        if (rouble) {
            // Written only when it differs. In the currency mode currency_c is left as it is,
            // since the currency is the row's own there.
            if (text(*rows, u"currency_c"_s) != u"RUB"_s)
                rows->FieldByName(u"currency_c"_s).SetValue(u"RUB"_s);
            rows->FieldByName(u"prop_curr"_s).SetValue(u"R"_s);
        } else {
            rows->FieldByName(u"prop_curr"_s).SetValue(u"C"_s);
        }
        // The frame took the row while it was still empty: its block's required fields are
        // marked again now that the row holds the owner and the mode.
        Requisites().ApplyChecks();
    }
    ui->cePersonCode->setText(ShownPersonCode());
    ui->cePersonCode->UpdateName();
    // An existing row keeps its mode fields at once.
    if (!inserting && rows->State() == TDataSetState::Edit)
        rows->Post();
    DataSource().Refresh();
    SetupHelp();
    pnBody()->adjustSize();
    adjustSize();
    const bool accepted = Execute();
    // The columns shown for every kind follow the row's new values.
    if (accepted && (rows->State() == TDataSetState::Edit ||
                     rows->State() == TDataSetState::Insert || EnsureEditState(*rows))) {
        const bool isRouble = text(*rows, u"prop_curr"_s) == u"R"_s;
        const auto set = [rows](const QString &field, const QVariant &value) {
            // A column that this set of rows does not have is skipped, which lets one list of
            // assignments serve both classes.
            if (TField *target = rows->FindField(field))
                target->SetValue(value);
        };
        set(u"bank_nm"_s, isRouble ? text(*rows, u"bank_name"_s)
                                   : QString(text(*rows, u"ow_bn_n1"_s) + u' ' +
                                             text(*rows, u"ow_bn_n2"_s))
                                         .trimmed());
        set(u"account"_s, text(*rows, isRouble ? u"pay_accoun"_s : u"ow_acc"_s));
        set(u"bic"_s, text(*rows, isRouble ? u"bank_bic"_s : u"ow_swift"_s));
        // A blank currency is shown as RUB, as in the list's statement; only the derived column
        // gets the default, not currency_c.
        const QString currency = text(*rows, u"currency_c"_s).trimmed();
        set(u"currency_code"_s, currency.isEmpty() ? u"RUB"_s : currency);
    }
    return accepted;
}

void TfrmDirectoryItemBankProp::SetupHelp()
{
    SetHelpFile(m_rouble ? u"RUB_REQV"_s : u"CUR_REQV"_s);
}

// The visible frame alone decides; the hidden one has no rows attached and is not asked.
bool TfrmDirectoryItemBankProp::CheckData()
{
    return Requisites().CheckData();
}

void TfrmDirectoryItemBankProp::CheckBeforeSave(QString &errorText)
{
    // Moves text still held in the edits into the row first, so the test below sees what the user
    // has just typed.
    DataSource().UpdateRecord();
    const TDataSet *rows = DataSource().DataSet();
    // A code of spaces alone counts as empty.
    if (rows && text(*rows, u"proper_cod"_s).trimmed().isEmpty())
        errorText += u"\rПоле «Код реквизитов» должно быть заполнено"_s;
    // The frame gets a string of its own, so the message added above stays first whatever the
    // frame does with its argument.
    QString frameText;
    Requisites().CheckBeforeSave(frameText);
    errorText += frameText;
}

// Only the columns of bank_props are written, the row found by the key it was read with.
void TfrmDirectoryItemBankProp::ApplyUpdates(TDataSet &dataSet)
{
    // Every field is set anew on each call. A listed column such as BANK_BIC gets the origin
    // bank_props.bank_bic, while bank_nm or person_code, which are computed or joined, get an
    // empty one. The key flags go to bank_prop_id and proper_cod and are cleared on the rest. All
    // this has to be in place before the inherited call, which does the writing.
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Field(i);
        const QString name = field->FieldName().toLower();
        const bool column = bankPropColumns().contains(name);
        field->Origin = column ? u"bank_props."_s + name : QString();
        field->ProviderFlags.InKey = name == u"bank_prop_id"_s || name == u"proper_cod"_s;
    }
    TfrmDirectoryItemBase::ApplyUpdates(dataSet);
}

// ---------------------------------------------------------------------------------------------
// The depository's own requisites

TfrmDirectoryItemBankPropQVT::TfrmDirectoryItemBankPropQVT(QWidget *parent)
    : TfrmDirectoryItemBankProp(u"Платежные реквизиты ЖВТ"_s, parent)
{
    FormCreate();
}

TfrmDirectoryItemBankPropQVT::~TfrmDirectoryItemBankPropQVT() = default;

void TfrmDirectoryItemBankPropQVT::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBankProp::SetDataSet(dataSet);
    KeyFields = u"proper_cod"_s;
}

// The inherited version is deliberately not called: these rows are keyed by proper_cod and take
// neither a bank_prop_id from the counter nor a person type. A code already present is kept.
void TfrmDirectoryItemBankPropQVT::PrepareRow(TDataSet &rows)
{
    if (text(rows, u"person_code"_s).isEmpty())
        rows.FieldByName(u"person_code"_s).SetValue(DepositoryCode());
}

// The code is a constant here, so no participant is looked up.
QString TfrmDirectoryItemBankPropQVT::ShownPersonCode() const
{
    return DepositoryCode();
}

void TfrmDirectoryItemBankPropQVT::SetupHelp()
{
    SetHelpFile({});
}

// Goes straight to the rows' own write, because the inherited version would direct the columns to
// bank_props, which is not the table of these rows.
void TfrmDirectoryItemBankPropQVT::ApplyUpdates(TDataSet &dataSet)
{
    dataSet.ApplyUpdates();
}

} // namespace tarn
