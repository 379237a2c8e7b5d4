/*
 * Builds the pages for report orders 40, 41, 42, 43, 44 and 48 from one shared form over the table
 * order40. Each page is a data description (hidden panels, panels to enable, rules per kind of
 * request), and one base class interprets it, so the page classes add little code of their own.
 * Open loads the row into the controls, Activate sets up what depends on the parties and on the
 * registration page, and Save writes the radio groups and check boxes back. A change of kind first
 * applies the rules, which may force another periodicity, and then derives the dates from that
 * periodicity and the execution time. Disabling a panel also clears its columns, so the order of
 * these steps decides what ends up stored.
 */
#include "order40_views.h"

#include "ui_order40_base_view.h"

#include "db_radio_group.h"
#include "order_page_lookups.h"
#include "order_reg_view.h"
#include "registrar_page_parts.h"
#include "report_periods.h"
#include "transfer_lookups.h"

#include <documents/codes/doc_codes.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/order_body_table.h>
#include <orders/order_view_list.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>

#include <ui/qvt_lookup_combo.h>

#include <QCheckBox>
#include <QEvent>
#include <QRadioButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using P = TReportPanel;

// ---------------------------------------------------------------------------------------------
// The pages of the family

// Every page hides what only some pages show.
static constexpr TReportPanels kReportOnlySome =
    P::EmitentCode | P::RepWhenMove | P::Quantity | P::ReferenceCode;
// Paper is refused for the daily kind, which runs daily or weekly; the monthly kind monthly.
static const TReportKindRule kReportDaily{.Kinds = u"D", .Forms = u"YS", .FormFallback = u'Y',
                                          .Periods = u"12", .PeriodFallback = u'1'};
static const TReportKindRule kReportMonthly{.Kinds = u"M", .Periods = u"3",
                                            .PeriodFallback = u'3'};
// Null Kinds matches every kind, an empty one too, so SWIFT is refused whatever the request is and
// a chosen "S" becomes "N".
static const TReportKindRule kReportNoSwift{.Kinds = nullptr, .Forms = u"NY",
                                            .FormFallback = u'N'};

// Several rules can match one kind, and their Disable sets add up. Kind 3 matches the first and
// the third rule: the service place and section go, and the registration date too unless the order
// is addressed to the depository. The account and security code stay open.
static std::vector<TReportKindRule> order40Rules()
{
    return {
        {.Kinds = u"12345", .Disable = P::RegDate, .OtherParticipant = true},
        {.Kinds = u"12DM", .Disable = P::ServicePlace | P::Razdel | P::SecCode},
        {.Kinds = u"3", .Disable = P::ServicePlace | P::Razdel},
        {.Kinds = u"4", .Disable = P::ServicePlace | P::SecCode},
        {.Kinds = u"5", .Disable = P::ServicePlace},
        {.Kinds = u"7", .Disable = P::AccountNo | P::Razdel | P::SecCode},
        kReportDaily,
        kReportMonthly,
    };
}

// Enable has to list each panel that some rule disables: ApplyReportForm reopens just these before
// it applies the rules, so a panel missing here would stay shut after the user changes to another
// kind.
static TReportPage order40Page()
{
    TReportPage page{.OrderTypeId = u"40",
                     .Hidden = kReportOnlySome,
                     .Enable = P::ServicePlace | P::Razdel | P::SecCode | P::AccountNo |
                               P::RegDate,
                     .AlwaysDisable = P::StartDate | P::OpenClose,
                     .Rules = order40Rules()};
    page.DescriptorKinds = true;
    // Kinds 3 and 5 cover all securities: edREP_FORMChange then writes sec_list "A" and locks the
    // list.
    page.AllSecuritiesKinds = u"35";
    page.Group8Securities = true;
    return page;
}

// The second version of order 40 extends the first, so a rule changed in order40Page changes here
// as well.
static TReportPage order40Page2()
{
    TReportPage page = order40Page();
    page.Hidden &= ~TReportPanels(P::Quantity);
    page.Enable |= P::Quantity;
    // Quantity stays open for the kinds left out of this rule, such as 6 and 8.
    page.Rules.push_back({.Kinds = u"123457DM", .Disable = P::Quantity});
    // Kind 8 runs once and refuses SWIFT: with "S" and "3" chosen, the page falls back to "N" and
    // "0".
    page.Rules.push_back({.Kinds = u"8", .Disable = P::RegDate | P::ServicePlace,
                          .Forms = u"NY", .FormFallback = u'N', .Periods = u"0",
                          .PeriodFallback = u'0'});
    page.AllSecuritiesKinds = u"358";
    return page;
}

// With Applies false, ApplyReportForm returns at once, so no rule shuts a panel or narrows the
// choices on this page.
static TReportPage order41Page()
{
    return {.OrderTypeId = u"41", .Hidden = kReportOnlySome, .Applies = false};
}

// Unlike the first version, this one applies rules and shows the RepWhenMove panel.
static TReportPage order41Page2()
{
    TReportPage page{
        .OrderTypeId = u"41",
        .Hidden = kReportOnlySome & ~TReportPanels(P::RepWhenMove),
        .Enable = P::RepWhenMove | P::AccountNo | P::ServicePlace | P::Razdel | P::SecCode,
        .Rules = {
            {.Kinds = u"123DM", .Disable = P::ServicePlace | P::Razdel | P::SecCode},
            {.Kinds = u"4", .Disable = P::ServicePlace | P::Razdel},
            {.Kinds = u"5", .Disable = P::ServicePlace | P::SecCode},
            {.Kinds = u"6", .Disable = P::ServicePlace},
            {.Kinds = u"79", .Disable = P::AccountNo | P::Razdel | P::SecCode},
            {.Kinds = u"V",
             .Disable = P::RepWhenMove | P::ServicePlace | P::Razdel | P::SecCode | P::AccountNo,
             .Periods = u"0",
             .PeriodFallback = u'0',
             .EnablePeriod = true,
             .AllSecurities = true},
            kReportDaily,
            kReportMonthly,
        }};
    // For kinds 4 and 6 the list of securities is fixed to "A". After a change to any other kind
    // SecListRequired marks the list as required.
    page.AllSecuritiesKinds = u"46";
    page.SecListRequired = true;
    page.Group8Securities = true;
    return page;
}

// Kind 6 keeps the start date, deponent and account; kind 7 keeps the start date, service place
// and the open/closed choice.
static TReportPage order42Page()
{
    TReportPage page{
        .OrderTypeId = u"42",
        .Hidden = kReportOnlySome & ~TReportPanels(P::EmitentCode),
        .Enable = P::StartDate | P::ServicePlace | P::OpenClose | P::Deponent | P::AccountNo |
                  P::Razdel | P::SecCode,
        .Rules = {
            {.Kinds = u"1",
             .Disable = P::ServicePlace | P::OpenClose | P::AccountNo | P::Razdel | P::SecCode},
            {.Kinds = u"3",
             .Disable = P::Deponent | P::ServicePlace | P::OpenClose | P::Razdel | P::SecCode},
            {.Kinds = u"4", .Disable = P::Deponent | P::ServicePlace | P::OpenClose | P::SecCode},
            {.Kinds = u"5", .Disable = P::Deponent | P::ServicePlace | P::OpenClose},
            {.Kinds = u"6", .Disable = P::ServicePlace | P::OpenClose | P::Razdel | P::SecCode},
            {.Kinds = u"7", .Disable = P::Deponent | P::AccountNo | P::Razdel | P::SecCode},
            // Only the reports over a period take its start.
            {.Kinds = u"67", .Disable = P::StartDate, .ExceptKinds = true},
        }};
    // The periodicity is emptied each time the rules run, so Save stores null in the period
    // column.
    page.ClearPeriodicity = true;
    return page;
}

// Hidden is assigned anew rather than adjusted: the issuer panel, which the first version shows,
// is hidden again and the reference panel takes its place.
static TReportPage order42Page2()
{
    TReportPage page = order42Page();
    page.Hidden = kReportOnlySome & ~TReportPanels(P::ReferenceCode);
    page.Enable |= P::ReferenceCode;
    page.Rules.push_back({.Kinds = u"134567", .Disable = P::ReferenceCode});
    // Kind S leaves the account and the reference open. Its start date is shut by the inherited
    // ExceptKinds rule, as S is not in "67".
    page.Rules.push_back({.Kinds = u"S",
                          .Disable = P::RepWhenMove | P::RegDate | P::Period | P::Deponent |
                                     P::ServicePlace | P::OpenClose | P::Razdel | P::SecCode,
                          .EndDateToday = true});
    return page;
}

// Kind 1 takes neither account nor security, kind 2 only the account, kind 3 only the security.
static TReportPage order43Page()
{
    return {.OrderTypeId = u"43",
            .Hidden = kReportOnlySome,
            .Enable = P::SecCode | P::AccountNo,
            .AlwaysDisable = P::ServicePlace | P::SecList | P::RepWhenMove | P::Deponent |
                             P::RegDate | P::StartDate | P::OpenClose,
            .Rules = {{.Kinds = u"1", .Disable = P::AccountNo | P::SecCode},
                      {.Kinds = u"2", .Disable = P::SecCode},
                      {.Kinds = u"3", .Disable = P::AccountNo},
                      kReportNoSwift}};
}

// The kind itself is disabled here, so rep_form stays empty. Open therefore sets no default for
// it, and SyntaxCheck checks the order as variant "1".
static TReportPage order44Page()
{
    return {.OrderTypeId = u"44",
            .Hidden = kReportOnlySome,
            .AlwaysDisable = P::RqType | P::SecList | P::Deponent | P::OpenClose | P::AccountNo |
                             P::SecCode | P::ServicePlace,
            .Rules = {kReportNoSwift}};
}

// OwnAccountLookup makes the account lookup follow the deponent entered on the page instead of the
// initiator.
static TReportPage order48Page()
{
    TReportPage page{.OrderTypeId = u"48",
                     .Hidden = (kReportOnlySome & ~TReportPanels(P::EmitentCode)) | P::Period |
                               P::OpenClose | P::ServicePlace | P::Razdel | P::RegDate |
                               P::SecList,
                     .Applies = false};
    page.OwnAccountLookup = true;
    return page;
}

// ---------------------------------------------------------------------------------------------
// The base page

static bool reportKindMatches(const TReportKindRule &rule, QChar kind)
{
    if (!rule.Kinds)
        return true;
    // An empty kind is never listed, so it matches an ExceptKinds rule. With Kinds "67" and
    // ExceptKinds set, kind 3 gives false != true and matches, while kind 6 gives true != true and
    // does not.
    const bool listed = !kind.isNull() && QStringView(rule.Kinds).contains(kind);
    return listed != rule.ExceptKinds;
}

// On these orders a report that runs once takes a start date as well as an end date, so
// AdjustReportDates opens both. Order 42 gets its start date through its rules instead.
static bool reportCoversPeriod(const TReportPage &page)
{
    const QStringView type(page.OrderTypeId);
    return type == u"41" || type == u"44";
}

// The page classes pass a temporary description, so m_page has to hold its own copy for the life
// of the page.
TfrmOrder40BaseView::TfrmOrder40BaseView(const TReportPage &page, QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_page(page)
    , ui(std::make_unique<Ui::TfrmOrder40BaseView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order40"_s);

    // The keys equal the positions 0 to 3. Save stores ItemIndex as the period and
    // AdjustReportDates casts it to TReportPeriodicity, so items may not be reordered or inserted
    // without changing both.
    ui->rgPERIOD->SetItems({{u"0"_s, u"Единожды"_s},
                            {u"1"_s, u"Ежедневно"_s},
                            {u"2"_s, u"Еженедельно"_s},
                            {u"3"_s, u"Ежемесячно"_s}});
    ui->rgFULL->SetItems(
        {{u"N"_s, u"Бумажная"_s}, {u"Y"_s, u"Эл.почта"_s}, {u"S"_s, u"SWIFT"_s}});

    // The open/closed keys are texts, the column a number: the list matches them as texts.
    ui->cbOPEN_CLOSE->SetLookupSQL(u"select open_close, description from o_open_close"_s);
    ui->cbOPEN_CLOSE->SetLookupField(u"open_close"_s);
    ui->cbOPEN_CLOSE->SetLookupDisplay(u"description"_s);
    ui->cbSEC_LIST->SetLookupSQL(
        u"select sec_list, description from o_sec_list order by description"_s);
    ui->cbSEC_LIST->SetLookupField(u"sec_list"_s);
    ui->cbSEC_LIST->SetLookupDisplay(u"description"_s);

    ui->edREP_FORM->setMaxLength(1);
    // The condition 1 = 0 keeps this lookup empty until Activate calls setKindLookup, because the
    // real list depends on the order type, its descriptor and the receiver.
    SetupCodeLookup(*ui->edREP_FORM, u"select * from o_rep_forms where 1 = 0"_s, u"rep_form"_s,
                    u"description"_s, u"Виды запросов"_s, ui->edREP_FORM_NAME);
    ui->edREP_FORM->SetNameNotFoundStr(u"Вид запроса не определен"_s);
    SetupCodeLookup(*ui->edPERSON_C, u"select * from q_contrag"_s, u"person_code"_s,
                    u"short_name"_s, u"Депоненты"_s, ui->edPERSON_NAME);
    SetupCodeLookup(*ui->edDEPOS_CODE, u"select person_code, short_name from q_persons"_s,
                    u"person_code"_s, u"short_name"_s, u"Эмитенты"_s, ui->edDEPOS_NAME);
    // On orders 43 and 44 the column holds a section type.
    const QStringView type(page.OrderTypeId);
    if (type == u"43" || type == u"44") {
        ui->lbSECTION_T->setText(u"Тип раздела"_s);
        SetupCodeLookup(*ui->edSECTION_T, u"select * from section_types"_s, u"SECTION_TYPE"_s,
                        u"DESCRIPTION"_s, u"Типы разделов"_s, ui->edSECTION_T_NAME);
    } else {
        SetupCodeLookup(*ui->edSECTION_T, u"select * from o_serv_place"_s, u"SERVPLACE"_s,
                        u"DESCRIPTION"_s, u"Места обслуживания"_s, ui->edSECTION_T_NAME);
    }
    SetupCodeLookup(*ui->edSECURITY_C,
                    u"select SECURITY_C, SHORT_NAME from securities where isactive = 'Y'"_s,
                    u"SECURITY_C"_s, u"SHORT_NAME"_s, u"Ценные бумаги"_s, ui->edSECURITY_NAME);
    SetupCodeLookup(*ui->edREFERENCE,
                    u"select ca.doc_id, ca.corp_action_id, ca.reference, ca.corp_action_code, "
                    "ca.fixing_dat, ca.issuer_nam, ca.issuer_cod, ca.r_d_code, ca.finish_dat, "
                    "ca.tfinish_da, d.display_value from ol_corp_actions ca left join "
                    "v_partad_dicts d on ca.corp_action_code = d.qvt_code and "
                    "d.partad_dict_id = 'EVNT'"_s,
                    u"reference"_s, u"display_value"_s, u"Список КД"_s, ui->edREFERENCE_NAME);
    SetupAccountsOf(*ui->edDEPO_ACC_C, QString(), QString());
    SetTransferColumns(*ui->edSECTION_C, TTransferColumns::SectionAlone);
    // Gives the section lookup a valid query before the field first gets the focus; the account is
    // read again on each entry.
    edSECTION_CEnter();
    ui->edSECTION_C->setMaxLength(17);

    const std::pair<IFieldControl *, const char16_t *> controls[] = {
        {ui->edREP_FORM, u"rep_form"},       {ui->edSTART_DATE, u"start_date"},
        {ui->edEND_DATE, u"end_date"},       {ui->edPERSON_C, u"person_c"},
        {ui->edDEPO_ACC_C, u"depo_acc_c"},   {ui->edSECTION_T, u"section_t"},
        {ui->edSECTION_C, u"section_c"},     {ui->edSECURITY_C, u"security_c"},
        {ui->edDEPOS_CODE, u"depos_code"},   {ui->edREFERENCE, u"corporate_action_reference_qvt"},
    };
    for (const auto &[control, field] : controls)
        ds->BindControl(control, QString::fromUtf16(field));
    ds->Bind(ui->edQUANTITY, u"quantity"_s);

    // StartDate is left out, since its widget is a single edit and not a panel: naming it in a
    // page's Hidden set has no effect.
    for (TReportPanel hidden : {P::RqType, P::Period, P::RptForm, P::Deponent, P::OpenClose,
                                P::AccountNo, P::ServicePlace, P::SecCode, P::Razdel, P::RegDate,
                                P::EmitentCode, P::SecList, P::EndOperDay, P::RepWhenMove,
                                P::Quantity, P::ReferenceCode})
        panel(hidden)->setVisible(!page.Hidden.testFlag(hidden));

    // Outside state 1 a text change runs no rules; Activate applies them for the loaded kind.
    connect(ui->edREP_FORM, &QLineEdit::textChanged, this, [this] {
        if (State() == 1)
            edREP_FORMChange();
    });
    // The user's clicks: the choices the kinds force change no dates by themselves.
    for (const TDBRadioGroup::TItem &item : ui->rgPERIOD->Items())
        connect(ui->rgPERIOD->Button(item.Value), &QRadioButton::clicked, this, [this] {
            if (State() == 1)
                rgPERIODClick();
        });
    for (const TDBRadioGroup::TItem &item : ui->rgFULL->Items())
        connect(ui->rgFULL->Button(item.Value), &QRadioButton::clicked, this,
                &TfrmOrder40BaseView::rgFULLClick);
    connect(ui->cbDPARAM, &QCheckBox::clicked, this, &TfrmOrder40BaseView::cbOPEN_CLOSEChange);
    connect(ui->cbON_FINISH, &QCheckBox::clicked, this, &TfrmOrder40BaseView::cbOPEN_CLOSEChange);
    connect(ui->cbMAKE_TRANS, &QCheckBox::clicked, this, &TfrmOrder40BaseView::cbMAKE_TRANSClick);
    connect(ui->edSECURITY_C, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    edSECURITY_CExit();
            });
    // The lookups of these edits depend on other fields, so eventFilter rebuilds them on entry
    // rather than once at the start.
    for (QWidget *edit : std::initializer_list<QWidget *>{ui->edSECTION_C, ui->edPERSON_C,
                                                          ui->edSECURITY_C, ui->edDEPO_ACC_C})
        edit->installEventFilter(this);
}

TfrmOrder40BaseView::~TfrmOrder40BaseView() = default;

// Each flag needs a case here: setPanels uses the result without a null test.
QWidget *TfrmOrder40BaseView::panel(TReportPanel which) const
{
    switch (which) {
    case P::RqType: return ui->pnlRqType;
    case P::StartDate: return ui->edSTART_DATE;
    case P::Period: return ui->pnlPeriod;
    case P::RptForm: return ui->pnlRptForm;
    case P::Deponent: return ui->pnlDeponent;
    case P::OpenClose: return ui->pnlOpenClose;
    case P::AccountNo: return ui->pnlAccountNo;
    case P::ServicePlace: return ui->pnlServicePlace;
    case P::SecCode: return ui->pnlSecCode;
    case P::Razdel: return ui->pnlRazdel;
    case P::RegDate: return ui->pnlRegDate;
    case P::EmitentCode: return ui->pnlEmitentCode;
    case P::SecList: return ui->pnlSecList;
    case P::EndOperDay: return ui->pnlEndOperDay;
    case P::RepWhenMove: return ui->pnlRepWhenMove;
    case P::Quantity: return ui->pnlQuantity;
    case P::ReferenceCode: return ui->plnReferenceCode;
    }
    return nullptr;
}

// Disabling also empties: check boxes are cleared, required marks removed and the bound columns
// set to null. Enabling just opens the panel and brings no value back. On a page that is not
// editable the columns are left alone.
void TfrmOrder40BaseView::setPanels(TReportPanels panels, bool enabled)
{
    const bool editable = IsEditable();
    // Walks the flags bit by bit up to ReferenceCode, which therefore has to stay the highest one.
    // The test for zero ends the loop if the shift runs out of the 32 bits.
    for (quint32 bit = 1; bit != 0 && bit <= quint32(P::ReferenceCode); bit <<= 1) {
        if (!panels.testFlag(TReportPanel(bit)))
            continue;
        QWidget *widget = panel(TReportPanel(bit));
        widget->setEnabled(enabled);
        if (enabled)
            continue;
        // findChildren does not return the widget itself, and StartDate is the edit itself, so
        // without the prepend its column would keep its value.
        QList<QWidget *> inside = widget->findChildren<QWidget *>();
        inside.prepend(widget);
        for (QWidget *control : inside) {
            if (auto *box = qobject_cast<QCheckBox *>(control))
                box->setChecked(false);
            // What is not offered is not required.
            if (IsDataControl(control))
                SetComponentRequired(control, false);
            TField *field = editable ? ds->Field(control) : nullptr;
            if (field && !field->IsNull())
                field->Clear();
        }
    }
}

// Null allowed means no restriction. Otherwise a choice outside the list is replaced by the
// fallback, while an empty choice stays empty. For kind D the allowed periods are "12", so "0"
// becomes "1" and "2" is kept. Each character of allowed stands for one item, so the keys have to
// be single characters.
void TfrmOrder40BaseView::allowChoices(TDBRadioGroup &group, const char16_t *allowed,
                                       QChar fallback)
{
    for (const TDBRadioGroup::TItem &item : group.Items())
        group.Button(item.Value)->setEnabled(!allowed || QStringView(allowed).contains(item.Value));
    const QString chosen = group.Value();
    if (allowed && !chosen.isEmpty() && !QStringView(allowed).contains(chosen))
        group.SetValue(QString(fallback));
}

bool TfrmOrder40BaseView::toDepository() const
{
    return Receiver() == QStringView(kDepositoryParticipantCode);
}

// Gives a null character for an empty kind, which callers have to tell apart from a listed one.
QChar TfrmOrder40BaseView::ReportFormChar() const
{
    const QString kind = ui->edREP_FORM->text();
    return kind.isEmpty() ? QChar() : kind.at(0);
}

// Opens everything the page may offer, then shuts what it never offers, then what the matching
// rules refuse. Nothing is reopened between rules, so the refusals add up, whereas for forms and
// periods the last matching rule that sets them wins. Kind D on the second version of order 41
// shuts the service place, section and security code, and then narrows the forms to "YS" and the
// periods to "12".
void TfrmOrder40BaseView::ApplyReportForm()
{
    if (!m_page.Applies)
        return;
    const QChar kind = ReportFormChar();
    // Has to come before any disabling. Enabling clears nothing, so values in panels that stay
    // open survive the pass.
    setPanels(m_page.Enable, true);
    setPanels(m_page.AlwaysDisable, false);
    const char16_t *forms = nullptr;
    QChar formFallback;
    const char16_t *periods = nullptr;
    QChar periodFallback;
    bool enablePeriod = false;
    for (const TReportKindRule &rule : m_page.Rules) {
        if (!reportKindMatches(rule, kind) || (rule.OtherParticipant && toDepository()))
            continue;
        setPanels(rule.Disable, false);
        if (rule.Forms) {
            forms = rule.Forms;
            formFallback = rule.FormFallback;
        }
        if (rule.Periods) {
            periods = rule.Periods;
            periodFallback = rule.PeriodFallback;
        }
        enablePeriod = enablePeriod || rule.EnablePeriod;
        if (rule.AllSecurities && IsEditable() &&
            tblOrder->FieldByName(u"sec_list"_s).AsString() != u"A"_s)
            tblOrder->FieldByName(u"sec_list"_s).SetValue(u"A"_s);
        if (rule.EndDateToday)
            setDate(u"end_date"_s, QDate::currentDate());
    }
    // Done after the loop so that no rule's Disable set can shut the panel again.
    if (enablePeriod)
        ui->pnlPeriod->setEnabled(true);
    // Called even when no rule set a list: null makes all the buttons available again after a kind
    // that restricted them.
    allowChoices(*ui->rgFULL, forms, formFallback);
    allowChoices(*ui->rgPERIOD, periods, periodFallback);
    if (m_page.ClearPeriodicity && ui->rgPERIOD->ItemIndex() >= 0)
        ui->rgPERIOD->SetValue(QString());
}

// Enters edit mode only when the day really differs, so recalculating the same dates does not
// touch the row. A null column reads as an invalid date and so differs from any valid one.
void TfrmOrder40BaseView::setDate(const QString &fieldName, const QDate &date)
{
    TField &field = tblOrder->FieldByName(fieldName);
    const QDate stored = field.IsNull() ? QDate() : field.AsDateTime().date();
    if (stored != date && EnsureEditMode())
        field.SetValue(QDateTime(date, QTime(0, 0)));
}

// Throws when the page has no view list. The result is null if the view under that UID is of
// another type, so callers have to test it.
TfrmOrderRegView *TfrmOrder40BaseView::registrationPage() const
{
    if (!Views())
        throw Exception(u"Форма \"regform\" не найдена"_s);
    return qobject_cast<TfrmOrderRegView *>(&Views()->ViewByUID(u"regform"_s));
}

// Wipes all the marks first, so a mark set by hand with SetComponentRequired has to be set after
// this call.
void TfrmOrder40BaseView::markRequired()
{
    ClearRequiredMarks();
    MarkRequiredFields(ui->edREP_FORM->text());
}

// Without a periodicity, or for a single run, the user enters the dates. For a repeated report the
// dates are locked and computed from the execution time in the parameters; if that text does not
// parse, the stored dates stay as they are. A read-only page or a closed table changes nothing,
// not even the marks.
void TfrmOrder40BaseView::AdjustReportDates()
{
    if (ParamIsYes(u"ReadOnly"_s) || !tblOrder->Active())
        return;
    const auto periodicity = TReportPeriodicity(ui->rgPERIOD->ItemIndex());
    const bool covers = reportCoversPeriod(m_page);
    if (periodicity == TReportPeriodicity::None || periodicity == TReportPeriodicity::Once) {
        ui->edEND_DATE->setEnabled(true);
        if (covers)
            ui->edSTART_DATE->setEnabled(true);
    } else {
        TfrmOrderRegView *registration = registrationPage();
        ui->edSTART_DATE->setEnabled(false);
        ui->edEND_DATE->setEnabled(false);
        const QString executeText = Params() ? Params()->GetStr(u"execute_dt"_s) : QString();
        const QDateTime execute =
            QDateTime::fromString(executeText, u"dd.MM.yyyy hh:mm:ss"_s);
        if (execute.isValid()) {
            // The whole month needs the registration's row, whose execution moves to its end.
            const bool moves = registration && registration->RowOpen();
            // Kind M is withheld from ReportPeriod when the registration row is not open, since
            // its execution time could not be moved.
            const QChar kind = ReportFormChar() == u'M' && !moves ? QChar() : ReportFormChar();
            const std::optional<TReportPeriod> period = ReportPeriod(
                QString::fromUtf16(m_page.OrderTypeId), periodicity, kind, execute.date());
            if (period) {
                setDate(u"end_date"_s, period->End);
                if (period->Start)
                    setDate(u"start_date"_s, *period->Start);
                // The registration pointer is not tested here, so ReportPeriod may set MonthEnd
                // only for kind M, which is passed on just when the page exists and its row is
                // open.
                if (period->MonthEnd)
                    registration->MoveExecutionTo(period->End);
            }
        }
    }
    markRequired();
    // Reads the colour that markRequired has just set, so it must follow that call. The enabled
    // test keeps a column that the rules have cleared from being filled again.
    if (ui->pnlOpenClose->isEnabled() && ControlColor(ui->cbOPEN_CLOSE) == RequiredColor() &&
        IsEditable() && tblOrder->FieldByName(u"open_close"_s).IsNull())
        tblOrder->FieldByName(u"open_close"_s).SetValue(0);
}

// The receiver decides whether kinds M and D are offered, the same condition that SyntaxCheck
// enforces for a kind typed by hand.
void TfrmOrder40BaseView::setKindLookup()
{
    QString sql = u"select * from o_rep_forms where order_type = :order_type"_s;
    QVariantMap args{{u"order_type"_s, Params() ? Params()->GetStr(u"OrderType"_s) : QString()},
                     {u"to_depository"_s, toDepository() ? u"Y"_s : u"N"_s}};
    if (m_page.DescriptorKinds) {
        sql += u" and (order_desc_id is null or order_desc_id = :order_desc_id)"_s;
        args.insert(u"order_desc_id"_s,
                    Params() ? Params()->GetStr(u"OrderDescID"_s).toInt() : 0);
    }
    // The depository's own kinds are offered only on orders to it.
    sql += u" and (rep_form not in ('M', 'D') or :to_depository = 'Y') order by rep_form"_s;
    ui->edREP_FORM->SetSQLText(sql, args);
}

// Loads the unbound radio groups and check boxes from the row; the bound edits are served by the
// base page.
void TfrmOrder40BaseView::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    // A page without the kind's panel (order 44) keeps none.
    if (!m_page.AlwaysDisable.testFlag(P::RqType))
        SetDefaultValue(u"rep_form"_s, u"1"_s);
    const QString full = FieldText(u"full"_s);
    // Anything but "Y" or "N", null included, shows as SWIFT; Save uses the same mapping.
    ui->rgFULL->SetValue(full == u"Y"_s || full == u"N"_s ? full : u"S"_s);
    bool isNumber = false;
    const int period = FieldText(u"period"_s).toInt(&isNumber);
    // "2" selects weekly, while null, text or a number such as 7 falls back to "0". On order 42
    // that choice lasts until ApplyReportForm empties it.
    ui->rgPERIOD->SetValue(isNumber && period >= 0 && period <= 3 ? QString::number(period)
                                                                  : u"0"_s);
    ui->cbON_FINISH->setChecked(FieldText(u"on_finish"_s) == u"Y"_s);
    ui->cbDPARAM->setChecked(FieldText(u"dparam"_s) == u"Y"_s);
    ui->cbMAKE_TRANS->setChecked(FieldText(u"make_trans"_s) == u"Y"_s);
    for (TQVTADOLookupCombo *list : {ui->cbOPEN_CLOSE, ui->cbSEC_LIST}) {
        list->SetDataSource(tblOrder);
        // Works because both lookups name their key field like the column it is stored in.
        list->SetDataField(list->LookupField());
        list->OpenLookup();
    }
    markRequired();
    // Comes last so that the defaults and loaded choices above do not count as the user's changes.
    ClearModified();
}

void TfrmOrder40BaseView::Close()
{
    ui->cbSEC_LIST->LookupQuery().Close();
    ui->cbOPEN_CLOSE->LookupQuery().Close();
    TfrmBaseOrderView::Close();
}

// Everything here depends on data from outside this page: the parties, the parameters and the
// registration row. The rules run after AdjustReportDates because that call marks required fields
// and may open the dates, and the rules then take this back for the panels they shut.
void TfrmOrder40BaseView::Activate()
{
    TfrmBaseOrderView::Activate();
    RzPanel1()->setEnabled(!ParamIsYes(u"ReadOnly"_s));
    setKindLookup();
    const QString initiator = Initiator();
    SetupAccountsOf(*ui->edDEPO_ACC_C, initiator, u"Счета депонента %1"_s.arg(initiator));
    AdjustReportDates();
    ApplyReportForm();
}

// Recomputes the dates first, as the execution time may have changed since the page was last
// active. The values go into the row before the base Save runs. make_trans is not among them; the
// second version of order 41 writes it itself.
void TfrmOrder40BaseView::Save()
{
    AdjustReportDates();
    if (EnsureEditMode()) {
        const QString full = ui->rgFULL->Value();
        const std::pair<const char16_t *, QVariant> values[] = {
            {u"full", full == u"Y"_s || full == u"N"_s ? full : u"S"_s},
            // No periodicity chosen (order 42) stores none.
            {u"period", ui->rgPERIOD->ItemIndex() < 0
                            ? QVariant()
                            : QVariant(QString::number(ui->rgPERIOD->ItemIndex()))},
            {u"on_finish", YesNo(ui->cbON_FINISH->isChecked())},
            {u"dparam", YesNo(ui->cbDPARAM->isChecked())},
        };
        for (const auto &[name, value] : values) {
            TField &field = tblOrder->FieldByName(QString::fromUtf16(name));
            // Writing only real differences leaves unchanged columns untouched.
            if (field.Value() != value)
                field.SetValue(value);
        }
    }
    TfrmBaseOrderView::Save();
}

// The level the base returns is not used; the result is read from the shared checker at the end.
quint8 TfrmOrder40BaseView::SyntaxCheck(int docId)
{
    TfrmBaseOrderView::SyntaxCheck(docId);
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const QString kind = ui->edREP_FORM->text();
    if (!toDepository() && (kind == u"M"_s || kind == u"D"_s))
        checker.AddError(lvError, u"Не допускается указание данного вида запроса для ЦТОСД"_s,
                         ui->edREP_FORM, PageIndex());
    CheckDepoAccountEdit(ui->edDEPO_ACC_C);
    // A missing kind is an error only where the page lets the user enter one. It ends the check
    // early, because the query below would have nothing to look for.
    const bool kindEnabled = ui->pnlRqType->isEnabled();
    if (kindEnabled && kind.isEmpty()) {
        checker.AddError(lvError, u"Не указан вид запроса"_s, ui->edREP_FORM, PageIndex());
        return checker.HighestLevel();
    }
    // A kind is valid only where the order's descriptor has rules for it.
    const QString variant = kind.isEmpty() ? u"1"_s : kind;
    // Reads the descriptor from the orders row in the database, not from the controls. A count of
    // zero means that this kind has no checks defined for it.
    const int rules = GetSQLValueFmt(
        u"select count(*) from orders o, order_checks c where o.doc_id = :doc_id and "
        "o.order_desc_id = c.order_desc_id and c.variant = :variant"_s,
        {{u"doc_id"_s, docId}, {u"variant"_s, variant}}).toInt();
    if (rules == 0)
        checker.AddError(lvError, u"Вид запроса указан не верно"_s, ui->edREP_FORM, PageIndex());
    return checker.HighestLevel();
}

// The rules come first because they may force another periodicity, and AdjustReportDates computes
// the dates from it. That call also rebuilds the required marks, so the marks set by hand follow
// it.
void TfrmOrder40BaseView::edREP_FORMChange()
{
    ApplyReportForm();
    AdjustReportDates();
    SetComponentRequired(ui->edREP_FORM, true);
    if (!m_page.AllSecuritiesKinds)
        return;
    const QChar kind = ReportFormChar();
    const bool allSecurities = !kind.isNull() && QStringView(m_page.AllSecuritiesKinds).contains(kind);
    if (allSecurities && IsEditable() &&
        tblOrder->FieldByName(u"sec_list"_s).AsString() != u"A"_s)
        tblOrder->FieldByName(u"sec_list"_s).SetValue(u"A"_s);
    // This would reopen a list that AlwaysDisable shuts, so a page with AllSecuritiesKinds must
    // not name SecList there.
    ui->pnlSecList->setEnabled(!allSecurities);
    if (!allSecurities && m_page.SecListRequired)
        SetComponentRequired(ui->cbSEC_LIST, true);
}

void TfrmOrder40BaseView::rgPERIODClick()
{
    SetModified();
    AdjustReportDates();
}

// Limits the sections to those of the account now in the account field.
void TfrmOrder40BaseView::edSECTION_CEnter()
{
    const QString account = ui->edDEPO_ACC_C->text();
    ui->edSECTION_C->SetSQLText(u"select * from sections where account_code = :account_code"_s,
                                {{u"account_code"_s, account}});
    ui->edSECTION_C->SetCaptionDialog(u"Разделы на счете %1"_s.arg(account));
}

void TfrmOrder40BaseView::edPERSON_CEnter()
{
    SetupContragentDBCodeEdit(*ui->edPERSON_C, Receiver());
}

// On pages with Group8Securities, the value "G" in sec_list narrows the lookup to sec_type_07 =
// '8'. In all other cases the receiver determines which securities are offered.
void TfrmOrder40BaseView::edSECURITY_CEnter()
{
    if (m_page.Group8Securities && FieldText(u"sec_list"_s) == u"G"_s)
        SetupSecurityCodeEdit(*ui->edSECURITY_C, false, u"and sec_type_07 = '8'"_s, 0);
    else
        SetupRegistrarSecurities(*ui->edSECURITY_C, Receiver());
}

void TfrmOrder40BaseView::edSECURITY_CExit()
{
    WarnUnknownSecurity(*ui->edSECURITY_C);
}

// With an empty deponent the lookup stays as last set, at first to the initiator's accounts from
// Activate.
void TfrmOrder40BaseView::edDEPO_ACC_CEnter()
{
    const QString person = ui->edPERSON_C->text();
    if (m_page.OwnAccountLookup && !person.isEmpty())
        SetupAccountsOf(*ui->edDEPO_ACC_C, person, u"Счета депонента %1"_s.arg(person));
}

// Prepares the lookup before the edit itself handles the focus. The event is never swallowed here
// but goes on to the base filter.
bool TfrmOrder40BaseView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->edSECTION_C)
            edSECTION_CEnter();
        else if (watched == ui->edPERSON_C)
            edPERSON_CEnter();
        else if (watched == ui->edSECURITY_C)
            edSECURITY_CEnter();
        else if (watched == ui->edDEPO_ACC_C)
            edDEPO_ACC_CEnter();
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// The pages

TfrmOrder40View::TfrmOrder40View(QWidget *parent)
    : TfrmOrder40BaseView(order40Page(), parent)
{
}

TfrmOrder40_2View::TfrmOrder40_2View(QWidget *parent)
    : TfrmOrder40View(order40Page2(), parent)
{
}

TfrmOrder41View::TfrmOrder41View(QWidget *parent)
    : TfrmOrder40BaseView(order41Page(), parent)
{
}

TfrmOrder41View2::TfrmOrder41View2(QWidget *parent)
    : TfrmOrder41View(order41Page2(), parent)
{
}

// The row has to be loaded before open_close can be cleared. ClearModified follows so that this
// clearing alone does not mark the order as changed.
void TfrmOrder41View2::Open(int docId)
{
    TfrmOrder41View::Open(docId);
    if (IsEditable() && !tblOrder->FieldByName(u"open_close"_s).IsNull())
        tblOrder->FieldByName(u"open_close"_s).Clear();
    ClearModified();
}

// Stores null when the box is disabled, so "N" means that the user could choose and left it off.
// isEnabled is also false when a parent panel is disabled. The base Save comes last because the
// column has to be set before the row is saved.
void TfrmOrder41View2::Save()
{
    if (EnsureEditMode()) {
        QCheckBox *box = Form().cbMAKE_TRANS;
        const QString value = box->isEnabled() ? YesNo(box->isChecked()) : QString();
        TField &field = tblOrder->FieldByName(u"make_trans"_s);
        if (field.AsString() != value)
            field.SetValue(value.isEmpty() ? QVariant() : QVariant(value));
    }
    TfrmOrder41View::Save();
}

TfrmOrder42View::TfrmOrder42View(QWidget *parent)
    : TfrmOrder40BaseView(order42Page(), parent)
{
}

TfrmOrder42View1::TfrmOrder42View1(QWidget *parent)
    : TfrmOrder42View(order42Page2(), parent)
{
}

TfrmOrder43View::TfrmOrder43View(QWidget *parent)
    : TfrmOrder40BaseView(order43Page(), parent)
{
}

TfrmOrder44View::TfrmOrder44View(QWidget *parent)
    : TfrmOrder40BaseView(order44Page(), parent)
{
}

TfrmOrder48View::TfrmOrder48View(QWidget *parent)
    : TfrmOrder40BaseView(order48Page(), parent)
{
}

} // namespace tarn
