/*
 * Builds the pages of orders 01 and 03, both on the same questionnaire-choice base page. Each
 * constructor binds its controls to columns of the body table through ds and hands the base the
 * controls of the questionnaire choice. Open passes on the form version from the page's version
 * table, and Activate picks the lookup queries that depend on the order's initiator or receiver.
 * The order 01 page also carries a securities list through opening, saving, cancelling and closing
 * along with the base. Later versions are subclasses that only pass a higher number up the
 * constructor chain.
 */
#include "order01_03_views.h"

#include "ui_order01_view.h"
#include "ui_order03_view.h"

#include "db_radio_group.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>
#include <orders/sec_list.h>

#include <documents/codes/doc_codes.h>
#include <documents/lookups/system_params.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <QEvent>

#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the page versions of orders 01 and 03 change, row N for version N: the questionnaire
// form's version, the hidden check of a new questionnaire and the coding rule of the
// depositor's code (order 01 only).
struct TAccountOrderVersion
{
    int FormVersion;
    bool CheckQuestionnaire;
    bool CodingRule;
};

constexpr TAccountOrderVersion kOrder01Versions[] = {
    {1, false, false}, // "01_1"
    {2, false, false}, // "01_2"
    {3, true, true},   // "01_3"
};
constexpr TAccountOrderVersion kOrder03Versions[] = {
    {1, false, false}, // "03_1"
    {2, false, false}, // "03_2"
    {3, false, false}, // "03_3"
};

} // namespace

template <std::size_t N>
static const TAccountOrderVersion &accountOrderVersion(const TAccountOrderVersion (&table)[N],
                                                       int version)
{
    // Versions count from 1, so version 3 reads index 2. Q_ASSERT does nothing in builds with
    // QT_NO_DEBUG, so a subclass with a new number needs its table row first.
    Q_ASSERT(version >= 1 && std::size_t(version) <= N);
    return table[version - 1];
}

// The coding rule of participants' questionnaires holds for orders from this day on.
static const QDate &accountOrderCodingRuleStart()
{
    static const QDate start(2009, 6, 1);
    return start;
}

// ---------------------------------------------------------------------------------------------
// Order 01

TfrmOrder01View::TfrmOrder01View(QWidget *parent)
    : TfrmOrder01View(parent, 1)
{}

// The public constructor and the subclasses all end here. m_today is a callable and not a stored
// date, so a page left open past midnight checks against the new day, and SetClock can replace it.
TfrmOrder01View::TfrmOrder01View(QWidget *parent, int version)
    : TfrmOrderAnketChoiceView(parent)
    , ui(std::make_unique<Ui::TfrmOrder01View>())
    , m_version(version)
    , m_today([] { return QDate::currentDate(); })
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order01"_s);
    SetupTypedCode(*ui->edContrNum);
    SetupCodeLookup(*ui->CEAcc_type, u"select * from account_types"_s, u"account_type"_s,
                    u"description"_s, u"Типы счетов"_s, ui->edAcc_typeName);
    ui->CEAcc_type->SetNameNotFoundStr(u"Тип счета не определен!"_s);
    // Activate narrows the depositors by the order's receiver.
    SetupCodeLookup(*ui->CEStore, u"select person_code, short_name from q_deponents"_s,
                    u"person_code"_s, u"short_name"_s, u"Депонент / Место хранения"_s,
                    ui->edStoreName);
    ds->BindControl(ui->edContrNum, u"CONTR_NUM"_s);
    ds->BindControl(ui->dtContrDate, u"CONTR_DATE"_s);
    ds->BindControl(ui->CEAcc_type, u"ACCOUNT_T"_s);
    ds->BindControl(ui->CEStore, u"PERSON_C"_s);
    SetChoiceControls({ui->rbChange, ui->rbAnketType, ui->BitBtnAnketa, ui->CEStore,
                       u"PERSON_C"_s});
    connect(ui->rbChange, &TDBRadioGroup::valueChanged, this, &TfrmOrder01View::rbChangeChange);
    connect(ui->frmSecList, &TfrmSecList::changed, this, &TfrmOrder01View::SetModified);
}

TfrmOrder01View::~TfrmOrder01View()
{
    // The list has to be closed while ui still exists, and members are destroyed only after this
    // body.
    TfrmOrder01View::Close();
}

TfrmSecList &TfrmOrder01View::SecList() const
{
    return *ui->frmSecList;
}

TDBCodeEdit *TfrmOrder01View::CEStore() const
{
    return ui->CEStore;
}

void TfrmOrder01View::rbChangeChange()
{
    ChangeChosen();
}

void TfrmOrder01View::Open(int docId)
{
    TfrmOrderAnketChoiceView::Open(docId);
    ui->frmSecList->Open(docId, 4, 0, QString());
    if (ParamIsYes(u"ReadOnly"_s))
        ui->frmSecList->SetReadOnly(true);
    SetFormVersion(accountOrderVersion(kOrder01Versions, m_version).FormVersion);
}

void TfrmOrder01View::Activate()
{
    TfrmOrderAnketChoiceView::Activate();
    const QString receiver = Receiver();
    // Chosen anew on each activation, so a changed receiver is picked up: q_clients when the
    // receiver is the own code, q_deponents otherwise.
    ui->CEStore->SetSQLText(receiver != GetOwnCode()
                                ? u"select person_code, short_name from q_deponents"_s
                                : u"select person_code, short_name from q_clients"_s);
    if (receiver == QStringView(kDepositoryParticipantCode))
        SetDefaultIfKnown(u"PERSON_C"_s, GetOwnCode());
}

void TfrmOrder01View::Save()
{
    // If this returns false the two fixed columns are left alone, but the base Save still runs.
    if (EnsureEditMode()) {
        tblOrder->FieldByName(u"TRANS_NOT"_s).SetValue(u"N"_s);
        tblOrder->FieldByName(u"DP_IS_OPER"_s).SetValue(u"1"_s);
    }
    TfrmOrderAnketChoiceView::Save();
}

void TfrmOrder01View::SaveDetails()
{
    ui->frmSecList->Save();
}

void TfrmOrder01View::Cancel()
{
    // The list goes first and the base second, the reverse of Open; SaveCommitted and Close keep
    // the same order.
    ui->frmSecList->Cancel();
    TfrmOrderAnketChoiceView::Cancel();
}

void TfrmOrder01View::SaveCommitted()
{
    ui->frmSecList->SaveCommitted();
    TfrmOrderAnketChoiceView::SaveCommitted();
}

bool TfrmOrder01View::IsModified() const
{
    return TfrmOrderAnketChoiceView::IsModified() || ui->frmSecList->IsModified();
}

void TfrmOrder01View::Close()
{
    ui->frmSecList->Close();
    TfrmOrderAnketChoiceView::Close();
}

bool TfrmOrder01View::CheckDetails(const TListError &)
{
    // A nonzero result of the list's check becomes true.
    return ui->frmSecList->SyntaxCheck(PageIndex(), u"1"_s) != 0;
}

quint8 TfrmOrder01View::SyntaxCheck(int docId)
{
    const TAccountOrderVersion &version = accountOrderVersion(kOrder01Versions, m_version);
    // Only a table row with the flag set, a choice group on its first item and a nonempty dsAnkets
    // lead to the hidden check. The value returned below is the base's alone; the version's checks
    // report through their own calls before it.
    if (version.CheckQuestionnaire && ChangeGroup()->ItemIndex() == 0 && !dsAnkets->IsEmpty())
        CheckAnketaAsOneError(ui->CEStore->text(), AnketKind(), 0, ui->BitBtnAnketa);
    if (version.CodingRule)
        checkCodingRule();
    return TfrmOrderAnketChoiceView::SyntaxCheck(docId);
}

void TfrmOrder01View::checkCodingRule()
{
    // The start day itself is included: on 1 June 2009 the check runs, on 31 May 2009 it returns
    // here.
    if (m_today() < accountOrderCodingRuleStart())
        return;
    // A participant's questionnaire code begins with the code of the participant that sends
    // or receives the order.
    const QString person = FieldText(u"PERSON_C"_s);
    // Only the first seven characters count. A depositor "AB12345678" gives "AB12345" and passes
    // when the initiator or the receiver is "AB1234500". left returns a shorter code whole, so a
    // five-character depositor code matches only that same five-character code. An empty code
    // passes without an error.
    const QString prefix = person.left(7);
    if (person.isEmpty() || prefix == Initiator().left(7) || prefix == Receiver().left(7))
        return;
    SyntaxChecker().AddError(lvError,
                             u"Депозитарный код %1 инвестора не соответствует правилу "
                             "кодирования анкет участников."_s.arg(person),
                             ui->CEStore, PageIndex());
}

TfrmOrder01View2::TfrmOrder01View2(QWidget *parent)
    : TfrmOrder01View2(parent, 2)
{}

TfrmOrder01View2::TfrmOrder01View2(QWidget *parent, int version)
    : TfrmOrder01View(parent, version)
{}

TfrmOrder01View2::~TfrmOrder01View2() = default;

// The 3 travels through TfrmOrder01View2 to the constructor that sets m_version, which selects the
// third row: form version 3 with both checks on.
TfrmOrder01View3::TfrmOrder01View3(QWidget *parent)
    : TfrmOrder01View2(parent, 3)
{}

TfrmOrder01View3::~TfrmOrder01View3() = default;

// ---------------------------------------------------------------------------------------------
// Order 03

TfrmOrder03View::TfrmOrder03View(QWidget *parent)
    : TfrmOrder03View(parent, 1)
{}

TfrmOrder03View::TfrmOrder03View(QWidget *parent, int version)
    : TfrmOrderAnketChoiceView(parent)
    , ui(std::make_unique<Ui::TfrmOrder03View>())
    , m_version(version)
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order03"_s);
    // Activate and entering the section narrow these to the initiator.
    SetupAccountsOf(*ui->CESchetNum, QString(), QString());
    SetupSectionsOf(*ui->CESchetIn, QString(), QString(), QString());
    // The dialog caption is empty here because Activate sets it together with the query.
    SetupCodeLookup(*ui->CEOperator, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, QString(), ui->edOperatorName);
    ds->BindControl(ui->CESchetNum, u"DEPO_ACC_C"_s);
    ds->BindControl(ui->CESchetIn, u"SECTION_C"_s);
    ds->BindControl(ui->CEOperator, u"PERSON_C"_s);
    SetChoiceControls({ui->RBChange, ui->rbAnketType, ui->BitBtnAnketa, ui->CEOperator,
                       u"PERSON_C"_s});
    connect(ui->RBChange, &TDBRadioGroup::valueChanged, this, &TfrmOrder03View::RBChangeChange);
    // The sections on offer depend on the account typed beside them, so they are refreshed through
    // eventFilter whenever this control gets the focus.
    ui->CESchetIn->installEventFilter(this);
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
TfrmOrder03View::~TfrmOrder03View() = default;

void TfrmOrder03View::RBChangeChange()
{
    ChangeChosen();
}

void TfrmOrder03View::Open(int docId)
{
    TfrmOrderAnketChoiceView::Open(docId);
    SetFormVersion(accountOrderVersion(kOrder03Versions, m_version).FormVersion);
}

void TfrmOrder03View::Activate()
{
    TfrmOrderAnketChoiceView::Activate();
    const QString initiator = Initiator();
    SetupAccountsOf(*ui->CESchetNum, initiator, u"Счета депонента %1"_s.arg(initiator));
    const bool toDepository = Receiver() == QStringView(kDepositoryParticipantCode);
    ui->CEOperator->SetSQLText(toDepository
                                   ? u"select person_code, short_name from q_deponents"_s
                                   : u"select person_code, short_name from q_clients"_s);
    ui->CEOperator->SetCaptionDialog(toDepository ? u"Возможные операторы/Депоненты"_s
                                                  : u"Возможные операторы/Инвесторы и Клиенты"_s);
}

void TfrmOrder03View::CESchetInEnter()
{
    // The account is taken from the control's text at the moment of entry. The two-argument arg
    // below fills %1 and %2 in one pass, so a percent sign inside the first value is not read as a
    // placeholder.
    const QString initiator = Initiator();
    const QString account = ui->CESchetNum->text();
    SetupSectionsOf(*ui->CESchetIn, initiator, account,
                    u"Разделы депонента %1, на счете %2"_s.arg(initiator, account));
}

bool TfrmOrder03View::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the control does, so the lookup is narrowed by the time the
    // control handles its focus. The event still goes on to the base.
    if (watched == ui->CESchetIn && event->type() == QEvent::FocusIn)
        CESchetInEnter();
    return TfrmOrderAnketChoiceView::eventFilter(watched, event);
}

TfrmOrder03View2::TfrmOrder03View2(QWidget *parent)
    : TfrmOrder03View2(parent, 2)
{}

TfrmOrder03View2::TfrmOrder03View2(QWidget *parent, int version)
    : TfrmOrder03View(parent, version)
{}

TfrmOrder03View2::~TfrmOrder03View2() = default;

TfrmOrder03View3::TfrmOrder03View3(QWidget *parent)
    : TfrmOrder03View2(parent, 3)
{}

TfrmOrder03View3::~TfrmOrder03View3() = default;

} // namespace tarn
