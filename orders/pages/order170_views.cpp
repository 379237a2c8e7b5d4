/*
 * Builds the editor pages of ten deal order types, four versions each, from one form class whose
 * differences are data. A static table crosses the type rows with the versions into page records;
 * the form reads its record to decide which panels show, which signals are connected and which
 * checks run. DealOrderPages hands the order editor the page UIDs with their creating functions.
 * An opened page edits one order170 row together with the securities frame, and types with a
 * questionnaire share that row with the "ANK_DEAL_1" page. Because of this, Save must put the
 * boxes, the additional information and the questionnaire's defaults into the row before the base
 * class writes it.
 */
#include "order170_views.h"

#include "ui_order170_base_view.h"

#include "add_info170.h"
#include "ank_of_deal_view.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <orders/sec_list.h>

#include <documents/store/doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/transit_services.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/numeric_limit.h>
#include <ui/forms/wait_cursor.h>

#include <QEvent>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The pages

namespace {

// What a type is in every version.
struct TDealTypeRow
{
    TDealType Type;
    const char16_t *OrderType;
    const char16_t *UidType;
    // Decides both whether the deal has a questionnaire and how REP_FORM behaves: BySection lets
    // the receiving section choose between "1" and "2", Always forces "2" on opening, AlwaysEach
    // forces it again on each AnketExists call, and None leaves REP_FORM at what the row or the
    // default gives.
    TDealQuestionnaire Questionnaire;
    // Set for exactly the two types whose questionnaire is unconditional, 17/6 and 17/7.
    // CheckDetails counts on that pairing: it skips the securities check by looking at
    // Questionnaire, not at this flag.
    bool HideSourceAndList;
    bool HidePayment;
    bool AddInfoFrame; // from version 3 the frame instead of the panel
    bool PaymentPair;  // version 4
    bool OneSecurity;  // version 4
};

// The rows must stand in the numeric order of TDealType, counted from zero, because DealPage uses
// the enumerator's value as the row index. A new type needs its row at the matching place here and
// a case in DealOrderPages.
constexpr TDealTypeRow kDealTypes[] = {
    {TDealType::o170, u"17/0", u"170", TDealQuestionnaire::BySection, false, false, false, true, false},
    {TDealType::o171, u"17/1", u"171", TDealQuestionnaire::BySection, false, false, false, true, false},
    {TDealType::o172, u"17/2", u"172", TDealQuestionnaire::None, false, false, false, true, false},
    {TDealType::o173, u"17/3", u"173", TDealQuestionnaire::None, false, false, false, true, false},
    {TDealType::o176, u"17/6", u"176", TDealQuestionnaire::Always, true, false, false, false, false},
    {TDealType::o177, u"17/7", u"177", TDealQuestionnaire::AlwaysEach, true, false, false, false, false},
    {TDealType::o1720, u"17/20", u"1720", TDealQuestionnaire::None, false, false, false, false, false},
    {TDealType::o1730, u"17/30", u"1730", TDealQuestionnaire::None, false, true, false, false, false},
    {TDealType::o162, u"16/2", u"162", TDealQuestionnaire::None, false, false, true, false, true},
    {TDealType::o163, u"16/3", u"163", TDealQuestionnaire::None, false, false, true, false, true},
};

// The page UIDs, "<type>_<version>", made once.
struct TDealPageTable
{
    // Owns the characters that the Uid pointers in Pages refer to, so these strings must not be
    // changed or replaced once the table is built.
    std::array<QString, std::size(kDealTypes) * 4> Uids;
    std::array<TDealPage, std::size(kDealTypes) * 4> Pages;
};

// The table is a local static, so it is built on the first call, with the thread-safe
// initialization C++ gives such variables, and lives until the program ends. References taken
// through DealPage therefore stay valid for the life of a page.
const TDealPageTable &dealPageTable()
{
    static const TDealPageTable table = [] {
        TDealPageTable t;
        std::size_t i = 0;
        for (const TDealTypeRow &type : kDealTypes) {
            // The counter i runs on across the types, which puts version v of row r at r * 4 + v -
            // 1, the place DealPage computes.
            for (int version = 1; version <= 4; ++version, ++i) {
                // For the row "172" and version 3 this gives "172_3".
                t.Uids[i] = QString::fromUtf16(type.UidType) + u'_' + QString::number(version);
                TDealPage &page = t.Pages[i];
                page.Type = type.Type;
                page.Version = version;
                page.OrderType = type.OrderType;
                // Points into the string's own buffer, without a copy. Take it only after the UID
                // has its final text, since a later assignment could free that buffer.
                page.Uid = reinterpret_cast<const char16_t *>(t.Uids[i].utf16());
                page.Questionnaire = type.Questionnaire;
                page.HideSourceAndList = type.HideSourceAndList;
                page.HidePayment = type.HidePayment;
                // Version 2: the BICs of the payment block (a hidden block shows none).
                page.Bics = version >= 2 && !type.HidePayment;
                // Version 3: the additional information, as a panel or composed by the frame.
                page.AddInfoPanel = version >= 3 && !type.AddInfoFrame;
                // The panel and the frame exclude each other. Version 3 of 17/0 gets the panel,
                // version 3 of 16/2 gets the frame, and below version 3 neither shows.
                page.AddInfoFrame = version >= 3 && type.AddInfoFrame;
                // Version 4: the block-securities box, the payment pair, one securities line.
                page.BlockSecurities = version >= 4;
                page.PaymentPair = version >= 4 && type.PaymentPair;
                // Worked through for 16/2 in version 4: BICs, the frame, the block-securities box
                // and the one-line limit are on, while the panel and the payment pair are off. For
                // 17/30 in version 4 the BICs stay off because its payment block is hidden.
                page.OneSecurity = version >= 4 && type.OneSecurity;
            }
        }
        // The Uid pointers survive the return even when the table is moved: moving a QString
        // passes its heap buffer on, so the characters keep their address. A copy that detached
        // the strings would not give that guarantee.
        return t;
    }();
    return table;
}

} // namespace

// Row 1 with version 3 gives 1 * 4 + 2 = 6, the record "171_3". The version has to be checked
// before indexing: 5 would not fail in at() for the first row but land on the next type's version
// 1. Q_ASSERT does this in debug builds only, so callers must keep to 1..4.
const TDealPage &DealPage(TDealType type, int version)
{
    Q_ASSERT(version >= 1 && version <= 4);
    return dealPageTable().Pages.at(std::size_t(type) * 4 + std::size_t(version - 1));
}

// Makes sum and currency required together or not at all: "100" with no currency marks both, two
// empty edits mark neither. It works from the edits' text, so it can run on every keystroke before
// anything reaches the row.
void UpdatePaymentPairChecks(TCheckCollection &checks, QLineEdit *sum, QLineEdit *currency)
{
    // Both checks are taken out first, so that repeated calls do not pile up duplicates and the
    // early return for two empty edits leaves none behind.
    checks.RemoveChecks(u"PAY_SUM"_s);
    checks.RemoveChecks(u"PAY_CURR"_s);
    SetComponentRequired(sum, false);
    SetComponentRequired(currency, false);
    if (sum->text().isEmpty() && currency->text().isEmpty())
        return;
    checks.AddCheck(u"PAY_SUM"_s, u"Сумма платежа"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"PAY_CURR"_s, u"Валюта платежа"_s, TCheckKind::ckRequired);
    SetComponentRequired(sum, true);
    SetComponentRequired(currency, true);
}

// Compares whole strings, so "17/2" does not match "17/20" and an empty order type matches nothing
// in the lists used here.
static bool isDealOrderTypeOf(const QString &orderType, std::initializer_list<const char16_t *> types)
{
    for (const char16_t *type : types) {
        if (orderType == QString::fromUtf16(type))
            return true;
    }
    return false;
}

// The order of the steps counts: setupUi creates the widgets that all later lines use, and the
// lookups and bindings are in place before any signal is connected, so setting them up does not
// run this page's handlers.
TfrmOrder170BaseView::TfrmOrder170BaseView(const TDealPage &page, QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_page(page)
    , ui(std::make_unique<Ui::TfrmOrder170BaseView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order170"_s);
    setupLookups();
    bindFields();
    showPanels();

    // These four lookups depend on what was typed in other edits, so the filter rebuilds each one
    // when it gets the focus.
    for (QWidget *edit : {ui->CEDepoOut, ui->CEDepoIn, ui->CESchetOut, ui->CESchetIn})
        edit->installEventFilter(this);
    connect(ui->CEKontrAgent, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    CEKontrAgentExit();
            });
    // Only here does leaving the section change whether a questionnaire applies. The state test
    // keeps the handler from moving REP_FORM or the questionnaire page while the page is in any
    // state other than 1.
    if (m_page.Questionnaire == TDealQuestionnaire::BySection)
        connect(ui->CESchetIn, &TCustomCodeEdit::codeChanged, this,
                [this](TChangeCircumstances circumstances) {
                    if (circumstances == TChangeCircumstances::ccOnExit && State() == 1)
                        CESchetInExit();
                });
    // textEdited fires for the user's typing only, so a text set by the digit limiter or by the
    // binding does not call the handler again.
    connect(ui->DBSum, &QLineEdit::textEdited, this, &TfrmOrder170BaseView::DBSumKeyUp);
    if (m_page.PaymentPair) {
        // textChanged, unlike textEdited, also reports values set by the program, such as a
        // currency picked from the lookup or a row being loaded, and the required marks have to
        // follow those too.
        connect(ui->DBSum, &QLineEdit::textChanged, this, &TfrmOrder170BaseView::FieldValueChange);
        connect(ui->CECurrency, &QLineEdit::textChanged, this,
                &TfrmOrder170BaseView::FieldValueChange);
    }
    connect(ui->OpenAgrement, &QPushButton::clicked, this, &TfrmOrder170BaseView::OpenAgrementClick);
    connect(ui->frmSecList1, &TfrmSecList::changed, this, &TfrmOrder170BaseView::SetModified);
    if (m_page.BlockSecurities)
        m_boxes.Add(*this, ui->cbBlockSecurities, u"block_securities"_s);
}

TfrmOrder170BaseView::~TfrmOrder170BaseView()
{
    // Runs while ui and the securities frame still exist, since members are destroyed after this
    // body. The qualified name says what the language does anyway: during destruction no override
    // of a derived class is reached.
    TfrmOrder170BaseView::Close();
}

// The three person lookups share one query and differ in caption and in the edit that shows the
// name; the currency has no name edit.
void TfrmOrder170BaseView::setupLookups()
{
    static constexpr char16_t kDeponents[] = u"select person_code, short_name from q_deponents";
    SetupCodeLookup(*ui->CEKontrAgent, QString::fromUtf16(kDeponents), u"person_code"_s,
                    u"short_name"_s, u"Контрагенты"_s, ui->edKontrAgentName);
    SetupCodeLookup(*ui->CEDeponent1, QString::fromUtf16(kDeponents), u"person_code"_s,
                    u"short_name"_s, u"Депоненты"_s, ui->edDeponent1Name);
    SetupCodeLookup(*ui->CEDeponent2, QString::fromUtf16(kDeponents), u"person_code"_s,
                    u"short_name"_s, u"Депоненты"_s, ui->edDeponent2Name);
    SetupCodeLookup(*ui->CECurrency, u"select currency_code, name from currencies"_s,
                    u"currency_code"_s, u"name"_s, u"Валюты"_s);
    SetupBaseLookup(*ui->CEBase);
    // The basis is free text in mixed case, picked from the bases or typed.
    ui->CEBase->setValidator(nullptr);
    // The accounts and sections narrow to the depositor (and account) typed before them when
    // they are entered; until then to none.
    CEDepoOutEnter();
    CEDepoInEnter();
    CESchetOutEnter();
    CESchetInEnter();
}

// Ties the edits to the columns of the order row. The "Out" controls and DEPONENT1 go with
// DEP_ACC_C and SEC_C, the "In" controls and DEPONENT2 with COR_ACC_C and COR_SEC_C; mixing the
// sides would swap source and destination in the saved order.
void TfrmOrder170BaseView::bindFields()
{
    const std::pair<TDBCodeEdit *, const char16_t *> codes[] = {
        {ui->CEKontrAgent, u"CON_CODE"},  {ui->CEDeponent1, u"DEPONENT1"},
        {ui->CEDepoOut, u"DEP_ACC_C"},    {ui->CESchetOut, u"SEC_C"},
        {ui->CEDeponent2, u"DEPONENT2"},  {ui->CEDepoIn, u"COR_ACC_C"},
        {ui->CESchetIn, u"COR_SEC_C"},    {ui->CECurrency, u"PAY_CURR"},
        {ui->CEBase, u"BASE_ON"}};
    for (const auto &[edit, field] : codes)
        ds->BindControl(edit, QString::fromUtf16(field));
    const std::pair<QLineEdit *, const char16_t *> edits[] = {
        {ui->edDEAL_NUM, u"DEAL_NUM"}, {ui->edSEN_ACC, u"SEN_ACC"}, {ui->edREC_ACC, u"REC_ACC"},
        {ui->DBEdit1, u"SEN_BIC"},     {ui->DBEdit2, u"REC_BIC"},   {ui->edADD_INFO, u"ADD_INFO"}};
    for (const auto &[edit, field] : edits)
        ds->Bind(edit, QString::fromUtf16(field));
    // The payment sum is an exact decimal shown and read in the program's number format.
    ds->BindControl(ui->DBSum, u"PAY_SUM"_s);
    // The same two limits are applied while typing in DBSumKeyUp, so change them in both places or
    // in the constants.
    ui->DBSum->SetBounds(kMoneyIntDigits, kMoneyDecimals);
    ds->BindControl(ui->edDEAL_DATE, u"DEAL_DATE"_s);
}

// Hiding is all that happens to controls a page does not use: they exist and stay bound on every
// page, so code may read them without asking the page record first.
void TfrmOrder170BaseView::showPanels()
{
    ui->pnDepoOut->setVisible(!m_page.HideSourceAndList);
    ui->frmSecList1->setVisible(!m_page.HideSourceAndList);
    ui->pnPayment->setVisible(!m_page.HidePayment);
    for (QWidget *bic : {static_cast<QWidget *>(ui->Label7), static_cast<QWidget *>(ui->Label16),
                         static_cast<QWidget *>(ui->DBEdit1), static_cast<QWidget *>(ui->DBEdit2)})
        bic->setVisible(m_page.Bics);
    ui->Panel1->setVisible(m_page.AddInfoPanel);
    ui->frmAddInfo1701->setVisible(m_page.AddInfoFrame);
    ui->pnBlockSecurities->setVisible(m_page.BlockSecurities);
    if (m_page.OneSecurity) {
        // The limit and its message are set on the frame itself, which leaves the frame's own
        // values in force for all other pages.
        ui->frmSecList1->MaxLines = 1;
        ui->frmSecList1->MaxLinesWarning =
            u"В поручении может быть указано не более одного выпуска ц/б"_s;
    }
}

TfrmSecList &TfrmOrder170BaseView::SecList() const
{
    return *ui->frmSecList1;
}

TfrmAddInfo170 &TfrmOrder170BaseView::AddInfoFrame() const
{
    return *ui->frmAddInfo1701;
}

// ---------------------------------------------------------------------------------------------
// The page operations

void TfrmOrder170BaseView::Open(int docId)
{
    // Must come first: everything below reads or writes the row that the base class opens.
    TfrmBaseOrderView::Open(docId);
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    ui->frmSecList1->Open(docId, 0, 0, u"N"_s);
    // Given to every type first; types with an unconditional questionnaire are moved on to "2"
    // further down.
    SetDefaultValue(u"REP_FORM"_s, u"1"_s);
    if (readOnly)
        ui->frmSecList1->SetReadOnly(true);
    // A document that has no number yet, or no linked agreement, gives -1, and the button stays
    // hidden.
    ui->OpenAgrement->setVisible(GetAgrementDocID() != -1);
    if (m_page.BlockSecurities)
        SetDefaultValue(u"block_securities"_s, u"N"_s);
    m_boxes.Show(*tblOrder);
    // The questionnaire's Open asks QuestionnaireApplies, which leaves the form alone.
    if (m_page.Questionnaire == TDealQuestionnaire::Always ||
        m_page.Questionnaire == TDealQuestionnaire::AlwaysEach)
        forceRepForm2();
    if (m_page.AddInfoFrame)
        ui->frmAddInfo1701->LoadAddInfo(*tblOrder, readOnly);
    // Needed although the text signals are connected: opening a row with both edits empty changes
    // no text, so no signal would set the checks.
    if (m_page.PaymentPair)
        UpdatePaymentPairChecks(Checks(), ui->DBSum, ui->CECurrency);
    // Comes last, because the defaults and the signals raised above can mark the page modified
    // although the user has typed nothing.
    ClearModified();
}

// Brings REP_FORM to "2" and the required marks in line with it. The marks are redone even when
// the field is not written, as on a read-only page or a row that already holds "2".
void TfrmOrder170BaseView::forceRepForm2()
{
    // EnsureEditMode is asked last, so a row that needs no change is not put into edit mode.
    if (!ParamIsYes(u"ReadOnly"_s) && FieldText(u"REP_FORM"_s) != u"2"_s && EnsureEditMode())
        tblOrder->FieldByName(u"REP_FORM"_s).SetText(u"2"_s);
    ClearRequiredMarks();
    MarkRequiredFields(u"2"_s);
}

void TfrmOrder170BaseView::Cancel()
{
    ui->frmSecList1->Cancel();
    ui->frmSecList1->Close();
    TfrmBaseOrderView::Cancel();
}

// The base Save is last because it writes the row; anything put into tblOrder after it would miss
// this save.
void TfrmOrder170BaseView::Save()
{
    ui->frmSecList1->Save();
    if (IsEditable()) {
        m_boxes.Write(*tblOrder);
        if (m_page.AddInfoFrame)
            ui->frmAddInfo1701->StoreAddInfo(*tblOrder);
        // The questionnaire edits this row too: what it writes before saving goes in now,
        // since this page writes the row for both.
        if (hasQuestionnairePage())
            questionnaire().ApplySaveDefaults();
        // Matters for new rows only, and only for the four types whose page record has a
        // questionnaire. The type comes from the parameters here; without parameters the string is
        // empty and the step is skipped.
        if (tblOrder->State() == TDataSetState::Insert &&
            isDealOrderTypeOf(Params() ? Params()->GetStr(u"OrderType"_s) : QString(),
                              {u"17/0", u"17/1", u"17/6", u"17/7"}))
            copyDealQuestionnaire();
    }
    TfrmBaseOrderView::Save();
}

void TfrmOrder170BaseView::copyDealQuestionnaire()
{
    // The questionnaire's fields are this very row, so nothing is copied; its presence is
    // still required, and the credit terms get their zeros.
    if (Views())
        Views()->ViewByUID(u"ANK_DEAL_1"_s);
    // AnketExists does more than answer: for 17/0 and 17/1 it also sets REP_FORM from the section.
    // A new order with a section starting "37" thus goes out with "2" and the zero credit terms.
    if (AnketExists()) {
        SetDefaultValue(u"SUM_CREDIT"_s, u"0"_s);
        SetDefaultValue(u"RATE_CREDI"_s, u"0"_s);
    }
}

void TfrmOrder170BaseView::SaveCommitted()
{
    ui->frmSecList1->SaveCommitted();
    TfrmBaseOrderView::SaveCommitted();
    // Reloaded after the base class has finished with the saved row, because IsModified also asks
    // this frame whether it differs from what it loaded.
    if (m_page.AddInfoFrame)
        ui->frmAddInfo1701->LoadAddInfo(*tblOrder, ParamIsYes(u"ReadOnly"_s));
}

bool TfrmOrder170BaseView::IsModified() const
{
    // The page's own flag does not cover its frames, so each is asked; the additional information
    // counts only on pages that show it.
    return TfrmBaseOrderView::IsModified() || ui->frmSecList1->IsModified() ||
           (m_page.AddInfoFrame && ui->frmAddInfo1701->IsChanged());
}

// True means the securities frame's check returned something other than 0. Pages with an
// unconditional questionnaire hide that frame and answer false without asking it.
bool TfrmOrder170BaseView::CheckDetails(const TListError &)
{
    if (m_page.Questionnaire == TDealQuestionnaire::Always || m_page.Questionnaire == TDealQuestionnaire::AlwaysEach)
        return false;
    return ui->frmSecList1->SyntaxCheck(PageIndex(), u"1"_s) != 0;
}

// Also called by the destructor, so it can run on a page that was closed before and has to
// tolerate that. The frame closes ahead of the base class, as in Cancel.
void TfrmOrder170BaseView::Close()
{
    ui->frmSecList1->Close();
    TfrmBaseOrderView::Close();
}

// Fills the depositors on the initiator's side of the deal; CEKontrAgentExit fills those on the
// counterparty's side. The lists of the two methods do not overlap for either field: 17/30 takes
// DEPONENT2 from the initiator here and DEPONENT1 from the counterparty there.
void TfrmOrder170BaseView::Activate()
{
    TfrmBaseOrderView::Activate();
    const QString type = QString::fromUtf16(m_page.OrderType);
    if (isDealOrderTypeOf(type, {u"17/0", u"17/2", u"17/20"}))
        SetDefaultIfKnown(u"DEPONENT1"_s, Initiator());
    if (isDealOrderTypeOf(type, {u"17/0", u"17/2", u"17/6", u"17/20", u"17/30"}))
        SetDefaultIfKnown(u"DEPONENT2"_s, Initiator());
}

quint8 TfrmOrder170BaseView::SyntaxCheck(int docId)
{
    // The base check always runs, so its errors are reported along with those found here; one
    // failure below raises the result to lvError whatever the base returned.
    const quint8 result = TfrmBaseOrderView::SyntaxCheck(docId);
    bool valid = true;
    if (FieldText(u"PAY_CURR"_s) == u"RUB"_s)
        valid = checkBankRequisites();
    for (QWidget *account : {ui->CEDepoOut, ui->CEDepoIn})
        valid = CheckDepoAccountEdit(account) && valid;
    return valid ? result : lvError;
}

// Checks both sides to the end instead of stopping at the first failure, so one pass can report up
// to four errors, each attached to the edit that caused it.
bool TfrmOrder170BaseView::checkBankRequisites()
{
    bool valid = true;
    const std::pair<QLineEdit *, QLineEdit *> sides[] = {{ui->DBEdit1, ui->edSEN_ACC},
                                                         {ui->DBEdit2, ui->edREC_ACC}};
    for (const auto &[bicEdit, accountEdit] : sides) {
        QString error;
        if (!CheckBIK(bicEdit->text(), error)) {
            SyntaxChecker().AddError(lvError, error, bicEdit, 1);
            valid = false;
        }
        // Keeps the BIC's message from being carried over into the account's error.
        error.clear();
        // The account goes in with the BIC of its own side, since the control digit of a Russian
        // account number is computed from both.
        if (!CheckAccountNumber(bicEdit->text(), accountEdit->text(),
                                int(TAccountKind::Settlement), false, error)) {
            SyntaxChecker().AddError(lvError, error, accountEdit, 1);
            valid = false;
        }
    }
    return valid;
}

// ---------------------------------------------------------------------------------------------
// The questionnaire

bool TfrmOrder170BaseView::AnketExists()
{
    switch (m_page.Questionnaire) {
    case TDealQuestionnaire::None:
        return false;
    case TDealQuestionnaire::Always:
        return true;
    case TDealQuestionnaire::AlwaysEach:
        forceRepForm2();
        return true;
    case TDealQuestionnaire::BySection:
        break;
    }
    const bool anket = QuestionnaireApplies();
    followRepForm(anket);
    return anket;
}

bool TfrmOrder170BaseView::QuestionnaireApplies() const
{
    switch (m_page.Questionnaire) {
    case TDealQuestionnaire::None:
        return false;
    case TDealQuestionnaire::Always:
    case TDealQuestionnaire::AlwaysEach:
        return true;
    case TDealQuestionnaire::BySection:
        break;
    }
    // A repo's section.
    return ui->CESchetIn->text().startsWith(u"37"_s);
}

// With a section starting "37", an empty form or "1" becomes "2"; without one, an empty form or
// "2" becomes "1". A form such as "3" is kept, and a form that is already right does not put the
// row into edit mode.
void TfrmOrder170BaseView::followRepForm(bool anket)
{
    if (ParamIsYes(u"ReadOnly"_s) || !tblOrder->Active())
        return;
    // Only the two forms the section decides between follow it; any other stays.
    const QString form = FieldText(u"REP_FORM"_s);
    const QString wanted = anket ? u"2"_s : u"1"_s;
    const QString other = anket ? u"1"_s : u"2"_s;
    if ((form.isEmpty() || form == other) && EnsureEditMode())
        tblOrder->FieldByName(u"REP_FORM"_s).SetText(wanted);
}

bool TfrmOrder170BaseView::hasQuestionnairePage() const
{
    return Views() && Views()->HasView(u"ANK_DEAL_1"_s);
}

// Throws when there is no page list or when the page is of another class, so it never returns
// null. Save asks hasQuestionnairePage first, which lets an order without that page be saved.
TfrmAnkOfDealView &TfrmOrder170BaseView::questionnaire() const
{
    if (!Views())
        throw Exception(u"Форма \"ANK_DEAL_1\" не найдена"_s);
    TfrmBaseOrderView &page = Views()->ViewByUID(u"ANK_DEAL_1"_s);
    auto *questionnaire = qobject_cast<TfrmAnkOfDealView *>(&page);
    if (!questionnaire)
        throw Exception(u"Форма \"ANK_DEAL_1\" не найдена"_s);
    return *questionnaire;
}

void TfrmOrder170BaseView::CESchetInExit()
{
    // Asked before the questionnaire page is touched, because this call also brings REP_FORM in
    // line with the new section.
    const bool anket = AnketExists();
    questionnaire().SetQuestionnaireDisabled(!anket);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TfrmOrder170BaseView::CEKontrAgentExit()
{
    const QString type = QString::fromUtf16(m_page.OrderType);
    const QString counterparty = FieldText(u"CON_CODE"_s);
    if (isDealOrderTypeOf(type, {u"17/1", u"17/3", u"17/30"}))
        SetDefaultIfKnown(u"DEPONENT1"_s, counterparty);
    if (isDealOrderTypeOf(type, {u"17/1", u"17/3", u"17/7"}))
        SetDefaultIfKnown(u"DEPONENT2"_s, counterparty);
}

// Only watches: the event always goes on to the base class. A filter runs before the widget's own
// handler, so the lookup is already narrowed when the edit reacts to the focus.
bool TfrmOrder170BaseView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->CEDepoOut)
            CEDepoOutEnter();
        else if (watched == ui->CEDepoIn)
            CEDepoInEnter();
        else if (watched == ui->CESchetOut)
            CESchetOutEnter();
        else if (watched == ui->CESchetIn)
            CESchetInEnter();
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

void TfrmOrder170BaseView::CEDepoOutEnter()
{
    const QString person = ui->CEDeponent1->text();
    SetupAccountsOf(*ui->CEDepoOut, person, u"Счета депонента %1"_s.arg(person));
}

void TfrmOrder170BaseView::CEDepoInEnter()
{
    const QString person = ui->CEDeponent2->text();
    SetupAccountsOf(*ui->CEDepoIn, person, u"Счета депонента %1"_s.arg(person));
}

// Depends on two edits, so both are read at each entry; a depositor or account changed since the
// last visit is picked up without further signals.
void TfrmOrder170BaseView::CESchetOutEnter()
{
    const QString person = ui->CEDeponent1->text();
    const QString account = ui->CEDepoOut->text();
    SetupSectionsOf(*ui->CESchetOut, person, account,
                    u"Разделы депонента %1, на счете %2"_s.arg(person, account));
}

void TfrmOrder170BaseView::CESchetInEnter()
{
    const QString person = ui->CEDeponent2->text();
    const QString account = ui->CEDepoIn->text();
    // The two-argument arg() replaces both marks in one pass, so a "%2" inside the depositor's
    // code would stay as typed. Chained calls would substitute into it.
    SetupSectionsOf(*ui->CESchetIn, person, account,
                    u"Разделы депонента %1, на счете %2"_s.arg(person, account));
}

void TfrmOrder170BaseView::DBSumKeyUp()
{
    LimitNumericEditDigits(ui->DBSum, kMoneyIntDigits, kMoneyDecimals);
}

void TfrmOrder170BaseView::FieldValueChange()
{
    UpdatePaymentPairChecks(Checks(), ui->DBSum, ui->CECurrency);
}

// Runs a query on each call. An order with no positive number is not looked up, and a result that
// does not convert to an integer, such as an invalid value when nothing was found, gives -1.
int TfrmOrder170BaseView::GetAgrementDocID() const
{
    if (DocID() <= 0)
        return -1;
    const QVariant value = GetSQLValueFmt(
        u"select doc1_id from doc_doc where relation_type = 'AGR_ORD' and doc2_id = :doc_id"_s,
        {{u"doc_id"_s, DocID()}});
    bool isNumber = false;
    const int id = value.toInt(&isNumber);
    return isNumber ? id : -1;
}

void TfrmOrder170BaseView::OpenAgrementClick()
{
    // Asked again instead of kept from Open, so the link is the one in the database at the moment
    // of the click.
    const int agreementId = GetAgrementDocID();
    if (agreementId == -1)
        return;
    const auto &show = TransitServices().ShowTranzitAgreementHistory;
    // The window is supplied from outside as a callable and may be absent; the user then gets a
    // warning, shown before the wait cursor is set.
    if (!show) {
        ShowWarning(QString::fromUtf16(kTransitWindowUnavailable), this);
        return;
    }
    const TWaitCursor wait;
    TQuerySlot agreement;
    agreement.Open(u"select t.doc_id, a.* from tranzit_docs t, tranzit_doc_agr_sell a where "
                   "t.is_current = 'Y' and t.tranzit_doc_id = a.tranzit_doc_id and "
                   "t.doc_id = :doc_id"_s,
                   {{u"doc_id"_s, agreementId}});
    show(agreement.Query(), GetOrderTypeId(agreementId), u"Содержание договора - основания"_s);
}

// ---------------------------------------------------------------------------------------------
// The pages of each deal type

template <TDealType Type, int Version> static TfrmBaseOrderView *makeDealPage(QWidget *owner)
{
    return new TDealOrderView<Type, Version>(owner);
}

template <TDealType Type> static std::vector<TOrderPage> dealTypePages(const QString &name)
{
    // Version 1 has no number in its class name but has one in its UID: 17/0 gives
    // "TfrmOrder170View" with "170_1" and "TfrmOrder170View3" with "170_3".
    const auto page = [&name](int version, TfrmBaseOrderView *(*create)(QWidget *)) {
        const QString suffix = version == 1 ? QString() : QString::number(version);
        return TOrderPage{QString::fromUtf16(DealPage(Type, version).Uid),
                          {u"TfrmOrder"_s + name + u"View"_s + suffix, create,
                           &TfrmOrder170BaseView::AppliesToDocType}};
    };
    return {page(1, &makeDealPage<Type, 1>), page(2, &makeDealPage<Type, 2>),
            page(3, &makeDealPage<Type, 3>), page(4, &makeDealPage<Type, 4>)};
}

// Turns the run-time type into the template argument that dealTypePages needs, which is why each
// type has its own case. A value outside the enumeration yields an empty list.
std::vector<TOrderPage> DealOrderPages(TDealType type)
{
    switch (type) {
    case TDealType::o170:
        return dealTypePages<TDealType::o170>(u"170"_s);
    case TDealType::o171:
        return dealTypePages<TDealType::o171>(u"171"_s);
    case TDealType::o172:
        return dealTypePages<TDealType::o172>(u"172"_s);
    case TDealType::o173:
        return dealTypePages<TDealType::o173>(u"173"_s);
    case TDealType::o176:
        return dealTypePages<TDealType::o176>(u"176"_s);
    case TDealType::o177:
        return dealTypePages<TDealType::o177>(u"177"_s);
    case TDealType::o1720:
        return dealTypePages<TDealType::o1720>(u"1720"_s);
    case TDealType::o1730:
        return dealTypePages<TDealType::o1730>(u"1730"_s);
    case TDealType::o162:
        return dealTypePages<TDealType::o162>(u"162"_s);
    case TDealType::o163:
        return dealTypePages<TDealType::o163>(u"163"_s);
    }
    return {};
}

} // namespace tarn
