/*
 * Implements order pages that pair one body row with lists of extra rows, kept in a second table
 * and told apart by tab_type. The base view opens that table when first needed, filters it to one
 * kind for the list dialog, and ties its pending changes into the page's save, cancel and close.
 * The pages for order 84 and 901 add their own fields and buttons, each button naming the kind to
 * show. Written rows are accepted only in SaveCommitted, so Save and SaveCommitted belong
 * together. The filter ShowTabs sets stays on, and code that needs rows of every kind must take it
 * off first.
 */
#include "order_tabs_views.h"

#include "ui_order84_view.h"
#include "ui_order901_view.h"

#include "db_radio_group.h"
#include "order_page_lookups.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/dep_acc_sec.h>
#include <orders/order_body_table.h>
#include <orders/tabs_list.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/edits/date_edit.h>

#include <QHBoxLayout>
#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The tab rows

TfrmBaseOrderTabsView::TfrmBaseOrderTabsView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_tabs(new TOrderBodyTable(this))
{
    // Only the name is set here. The table is opened on first use, so a document whose lists are
    // not opened need not read them.
    m_tabs->setObjectName(u"tblTabs"_s);
    m_tabs->SetTableName(u"o84_tabs"_s);
}

TfrmBaseOrderTabsView::~TfrmBaseOrderTabsView() = default;

// Gives the open table with each kind of row in view. The key is set only while the table is
// closed, so it must be closed before the page turns to another document, or it would keep the
// former document's rows.
TOrderBodyTable &TfrmBaseOrderTabsView::OpenTabsUnfiltered()
{
    if (!m_tabs->Active()) {
        m_tabs->SetConnectionName(DU() ? DU()->Connection() : QString());
        m_tabs->SetKeyCondition(u"doc_id"_s, DocID());
        m_tabs->SetFiltered(false);
        m_tabs->Open();
        m_tabs->SetReadOnly(ParamIsYes(u"ReadOnly"_s));
    }
    // Needed also when the table was open already, since ShowTabs leaves its filter on.
    m_tabs->SetFiltered(false);
    return *m_tabs;
}

// The dialog works on the same table object that Save writes, so its edits stay pending there
// until the page is saved or cancelled.
void TfrmBaseOrderTabsView::ShowTabs(TOrderTabType kind)
{
    TOrderBodyTable &tabs = OpenTabsUnfiltered();
    // A filter in memory over the rows read by the bound key: the document id and the kind's
    // code are numbers and constants of ours.
    tabs.SetFilter(u"doc_id = %1 and tab_type = '%2'"_s.arg(DocID()).arg(OrderTabTypeToStr(kind)));
    tabs.SetFiltered(true);
    // A true result marks the page as modified, so edits made in the dialog count as edits of the
    // page.
    if (ShowTabsList(DocID(), tabs, int(kind), ParamIsYes(u"ReadOnly"_s), this))
        SetModified();
}

void TfrmBaseOrderTabsView::Cancel()
{
    if (m_tabs->Active()) {
        // A row still being edited is abandoned first, then the changes already posted but not yet
        // written are dropped.
        if (m_tabs->State() != TDataSetState::Browse)
            m_tabs->Cancel();
        m_tabs->CancelUpdates();
    }
    TfrmBaseOrderView::Cancel();
}

// The tab rows are written before the body row. A table that was not opened has nothing to write,
// and a read-only one is left alone.
void TfrmBaseOrderTabsView::Save()
{
    if (m_tabs->Active() && !m_tabs->ReadOnly()) {
        // Takes off the filter of the last list shown, so that changes to other kinds are not
        // hidden when the pending rows are written.
        m_tabs->SetFiltered(false);
        m_tabs->WritePending();
    }
    TfrmBaseOrderView::Save();
}

// Only now do the written rows stop being pending. If the save ends before this point they are not
// accepted and the changes are not lost.
void TfrmBaseOrderTabsView::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
    if (m_tabs->Active())
        m_tabs->AcceptWritten();
}

bool TfrmBaseOrderTabsView::IsModified() const
{
    return TfrmBaseOrderView::IsModified() || (m_tabs->Active() && m_tabs->HasPendingChanges());
}

// Closing the table makes the next OpenTabsUnfiltered set the connection, key and read-only state
// anew.
void TfrmBaseOrderTabsView::Close()
{
    m_tabs->Close();
    TfrmBaseOrderView::Close();
}

// ---------------------------------------------------------------------------------------------
// Order 84

// The three blocks, each a block code and its reason: fields and edits.
struct TOrder84Block
{
    const char16_t *PermitField;
    const char16_t *RuleField;
    // Pointers to members rather than to widgets, so one constant table serves each instance of
    // the form.
    TDBCodeEdit *Ui::TfrmOrder84View::*Permit;
    TDBCodeEdit *Ui::TfrmOrder84View::*Rule;
};
// Each row ties two fields to their two edits. Loops over this table do the binding, defaults,
// enabling and checks, so a wrong pairing here would go wrong in all of them.
static constexpr TOrder84Block kOrder84Blocks[] = {
    {u"permit_oper_da", u"rule_code_da", &Ui::TfrmOrder84View::edPermitOperDa,
     &Ui::TfrmOrder84View::edRuleCodeDa},
    {u"permit_oper_ns", u"rule_code_ns", &Ui::TfrmOrder84View::edPermitOperNS,
     &Ui::TfrmOrder84View::edRuleCodeNS},
    {u"permit_oper", u"rule_code", &Ui::TfrmOrder84View::edPermitOper,
     &Ui::TfrmOrder84View::edRuleCode},
};

// The block code may take 12 characters in version 1 and a single one in version 2. The reason
// code is limited to 12 in both.
static constexpr int kOrder84CodeLength = 12;
static constexpr int kOrder84CodeLength2 = 1;

TfrmOrder84View::TfrmOrder84View(QWidget *parent)
    : TfrmOrder84View(parent, 1)
{
}

// One form serves both versions. Version 2 shows the person and account chooser and the two basis
// groups, version 1 a plain account edit. Only the controls of the version in use are bound, so
// depo_acc_c has a single editor either way.
TfrmOrder84View::TfrmOrder84View(QWidget *parent, int version)
    : TfrmBaseOrderTabsView(parent)
    , ui(std::make_unique<Ui::TfrmOrder84View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order84"_s);
    const bool version2 = version >= 2;
    ui->frmDepAccSec->setVisible(version2);
    ui->lbDepoAcc->setVisible(!version2);
    ui->DBEdit1->setVisible(!version2);
    ui->gbBase->setVisible(version2);
    ui->gbBaseOff->setVisible(version2);
    if (version2) {
        TfrmDepAccSec &chooser = *ui->frmDepAccSec;
        chooser.layout()->setContentsMargins(0, 0, 0, 0);
        // The section is typed below, as in version 1.
        chooser.ceSection()->setVisible(false);
        // The label is looked up by name inside the chooser, and a chooser without it is accepted.
        if (QWidget *label = chooser.findChild<QWidget *>(u"lbSec"_s))
            label->setVisible(false);
        ds->BindControl(chooser.ceDeponent(), u"person_c"_s);
        ds->BindControl(chooser.ceAccount(), u"depo_acc_c"_s);
        ds->Bind(ui->DBEdit3, u"based_on"_s);
        ds->Bind(ui->DBEdit4, u"doc_no"_s);
        ds->BindControl(ui->edDealDate, u"doc_date"_s);
        ds->Bind(ui->edDocNoOff, u"doc_no_off"_s);
        ds->BindControl(ui->edDocDtOff, u"doc_dt_off"_s);
    } else {
        ds->Bind(ui->DBEdit1, u"depo_acc_c"_s);
    }
    ds->Bind(ui->DBEdit2, u"sec_c"_s);

    // The name display of each edit is found by object name plus "Name", for example
    // edPermitOperDaName for edPermitOperDa. If there is none, findChild returns null and the
    // lookup shows no name.
    for (const TOrder84Block &block : kOrder84Blocks) {
        TDBCodeEdit &permit = *(ui.get()->*block.Permit);
        TDBCodeEdit &rule = *(ui.get()->*block.Rule);
        SetupCodeLookup(permit,
                        u"select field_value, display_value from display_values "
                        "where group_id='permit_oper'"_s,
                        u"field_value"_s, u"display_value"_s, u"Блокировать счет"_s,
                        RzPanel1()->findChild<QLineEdit *>(permit.objectName() + u"Name"_s));
        permit.setMaxLength(version2 ? kOrder84CodeLength2 : kOrder84CodeLength);
        SetupCodeLookup(rule, u"select permit_oper, description from o_permit_oper"_s,
                        u"permit_oper"_s, u"description"_s, u"Причины блокировок"_s,
                        RzPanel1()->findChild<QLineEdit *>(rule.objectName() + u"Name"_s));
        rule.setMaxLength(kOrder84CodeLength);
        ds->BindControl(&permit, QString::fromUtf16(block.PermitField));
        ds->BindControl(&rule, QString::fromUtf16(block.RuleField));
    }

    connect(ui->Button1, &QPushButton::clicked, this, &TfrmOrder84View::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmOrder84View::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TfrmOrder84View::Button3Click);
}

TfrmOrder84View::~TfrmOrder84View() = default;

// Fills each block code that still needs a default with the first record of its lookup. If the
// lookup yields no text, the field is left as it was.
void TfrmOrder84View::Open(int docId)
{
    TfrmBaseOrderTabsView::Open(docId);
    for (const TOrder84Block &block : kOrder84Blocks) {
        const QString field = QString::fromUtf16(block.PermitField);
        if (!NeedsDefaultValue(field))
            continue;
        TDBCodeEdit &permit = *(ui.get()->*block.Permit);
        permit.SelectFirstRecord();
        if (!permit.text().isEmpty())
            tblOrder->FieldByName(field).SetAsString(permit.text());
    }
}

void TfrmOrder84View::Button1Click()
{
    ShowTabs(TOrderTabType::ottAccountTypes);
}

void TfrmOrder84View::Button2Click()
{
    ShowTabs(TOrderTabType::ottSectionTypes);
}

void TfrmOrder84View::Button3Click()
{
    ShowTabs(TOrderTabType::ottDeponents);
}

// ---------------------------------------------------------------------------------------------
// "84_2"

// The block code that lifts a block, which wants the lifted block's basis, and the codes that
// take a reason.
static constexpr char16_t kOrder84Unblock[] = u"2";
// Code 1 or 2 takes a reason; any other code, an empty one included, does not.
static bool order84TakesReason(const QString &code)
{
    return code == u"1"_s || code == QString::fromUtf16(kOrder84Unblock);
}

// The chooser's person lookups: the depository's counterparties, or clients and investors.
static constexpr int kOrder84Counterparties = 2;
static constexpr int kOrder84Clients = 1;

// The three block codes share one handler, which looks at them together, so it does not matter
// which of them changed.
TfrmOrder84View2::TfrmOrder84View2(QWidget *parent)
    : TfrmOrder84View(parent, 2)
{
    for (const TOrder84Block &block : kOrder84Blocks)
        connect(Form().*block.Permit, &QLineEdit::textChanged, this,
                &TfrmOrder84View2::edPermitOperDaChange);
}

// The mode is chosen at each activation, because the initiator may have been changed on another
// page since the last one. The depository as initiator gets its counterparties, anyone else
// clients and investors.
void TfrmOrder84View2::Activate()
{
    TfrmOrder84View::Activate();
    const QString initiator = Initiator();
    const bool byDepository = initiator == QString::fromUtf16(kDepositoryParticipantCode);
    Form().frmDepAccSec->SetMode(byDepository ? kOrder84Counterparties : kOrder84Clients,
                                 u"Депонент"_s, u"Счет депо"_s, u"Раздел счета депо"_s);
}

// Derives the required marks and enabled reasons from the three block codes. With codes "1", "2"
// and "" the lifted block's basis becomes required because of the "2", the first two reasons are
// enabled and required, and the third is disabled and, during an edit, cleared.
void TfrmOrder84View2::edPermitOperDaChange()
{
    Ui::TfrmOrder84View &form = Form();
    bool unblocks = false;
    for (const TOrder84Block &block : kOrder84Blocks)
        unblocks = unblocks || (form.*block.Permit)->text() == QString::fromUtf16(kOrder84Unblock);
    SetComponentRequired(form.edDocNoOff, unblocks);
    form.edDocDtOff->SetRequired(unblocks);
    // Kept for SyntaxCheck, which applies it to both the number and the date of the basis.
    m_docDateOffRequired = unblocks;

    // Texts also change while a document is being loaded. Reasons are therefore cleared only when
    // the row is in edit state and not read-only, so merely showing a document does not alter it.
    const bool editingStored = tblOrder->Active() && tblOrder->State() == TDataSetState::Edit &&
                               !ParamIsYes(u"ReadOnly"_s);
    for (const TOrder84Block &block : kOrder84Blocks) {
        TDBCodeEdit &rule = *(form.*block.Rule);
        const bool takesReason = order84TakesReason((form.*block.Permit)->text());
        rule.setEnabled(takesReason);
        SetComponentRequired(&rule, takesReason);
        if (takesReason || !editingStored)
            continue;
        TField &field = tblOrder->FieldByName(QString::fromUtf16(block.RuleField));
        // An empty reason is not cleared again, which avoids a needless change of the row.
        if (!field.AsString().isEmpty())
            field.Clear();
    }
}

// Relies on what edPermitOperDaChange left behind: the flag for the basis and the enabled state of
// the reasons. Texts are trimmed, so blanks alone count as empty.
quint8 TfrmOrder84View2::SyntaxCheck(int docId)
{
    quint8 result = TfrmOrder84View::SyntaxCheck(docId);
    Ui::TfrmOrder84View &form = Form();
    // Adds the message and raises the page's result in one step, so a missing field cannot be
    // reported without also failing the check.
    const auto required = [&](QWidget *control, const QString &caption) {
        SyntaxChecker().AddError(
            lvError, u"Обязательное поле '%1' должно быть заполнено"_s.arg(caption), control,
            PageIndex());
        result = lvError;
    };
    if (m_docDateOffRequired && form.edDocNoOff->text().trimmed().isEmpty())
        required(form.edDocNoOff, u"Номер основания снимаемой блокировки"_s);
    if (m_docDateOffRequired && form.edDocDtOff->text().trimmed().isEmpty())
        required(form.edDocDtOff, u"Дата основания снимаемой блокировки"_s);
    for (const TOrder84Block &block : kOrder84Blocks) {
        TDBCodeEdit &rule = *(form.*block.Rule);
        if (rule.isEnabled() && rule.text().trimmed().isEmpty()) {
            required(&rule, u"Причина блокировки"_s);
            // One message about a missing reason is enough, even if more than one block lacks it;
            // it points at the first.
            break;
        }
    }
    if (!CheckDepoAccountEdit(form.frmDepAccSec->ceAccount()))
        result = lvError;
    return result;
}

// ---------------------------------------------------------------------------------------------
// "90_1_1"

// Where sections are opened: the sub-depositories' choice shows their list.
static constexpr char16_t kOrder901SubDepositories[] = u"2";
static constexpr char16_t kOrder901Everywhere[] = u"3";
static constexpr int kOrder901BaseLength = 120;

// The list button for sub-depositories starts hidden and depends on the choice of where sections
// are opened; the other buttons are always there.
TfrmOrder901View::TfrmOrder901View(QWidget *parent)
    : TfrmBaseOrderTabsView(parent)
    , ui(std::make_unique<Ui::TfrmOrder901View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order901"_s);
    SetupBaseLookup(*ui->DBCodeEdit2);
    ui->DBCodeEdit2->setMaxLength(kOrder901BaseLength);
    // Three choices in one row.
    delete ui->rgOpenSections->layout();
    // The former layout had to be deleted first, because Qt does not install a second layout on a
    // widget that has one.
    new QHBoxLayout(ui->rgOpenSections);
    ui->rgOpenSections->SetItems({{u"1"_s, u"ЖВТ"_s},
                                  {QString::fromUtf16(kOrder901SubDepositories), u"Субдепозитарии"_s},
                                  {QString::fromUtf16(kOrder901Everywhere), u"Везде"_s}});
    ds->BindControl(ui->DBCodeEdit2, u"based_on"_s);
    ds->BindControl(ui->rgOpenSections, u"open_sections"_s);
    ui->btDeposits->setVisible(false);

    connect(ui->Button1, &QPushButton::clicked, this, &TfrmOrder901View::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmOrder901View::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TfrmOrder901View::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TfrmOrder901View::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TfrmOrder901View::Button5Click);
    connect(ui->btDeposits, &QPushButton::clicked, this, &TfrmOrder901View::btDepositsClick);
    connect(ui->rgOpenSections, &TDBRadioGroup::valueChanged, this,
            &TfrmOrder901View::rgOpenSectionsChange);
}

TfrmOrder901View::~TfrmOrder901View() = default;

// The default is "3", everywhere. The handler is then called directly, so the button is right even
// if loading the value sends no change signal.
void TfrmOrder901View::Open(int docId)
{
    TfrmBaseOrderTabsView::Open(docId);
    SetDefaultValue(u"open_sections"_s, QString::fromUtf16(kOrder901Everywhere));
    rgOpenSectionsChange();
}

void TfrmOrder901View::rgOpenSectionsChange()
{
    ui->btDeposits->setVisible(ui->rgOpenSections->Value() ==
                               QString::fromUtf16(kOrder901SubDepositories));
}

// Sub-depository rows have a meaning only with choice "2". With another choice they are removed
// here, before the base Save writes the pending changes, so the deletions go into the same save.
void TfrmOrder901View::Save()
{
    if (!ParamIsYes(u"ReadOnly"_s) &&
        ui->rgOpenSections->Value() != QString::fromUtf16(kOrder901SubDepositories)) {
        // Opens the table even if no list was shown, since rows stored earlier may have to go, and
        // takes off the filter that could hide them.
        TOrderBodyTable &tabs = OpenTabsUnfiltered();
        // A row still in edit or insert state is posted before the loop moves the cursor.
        if (tabs.State() != TDataSetState::Browse)
            tabs.Post();
        const QString depositories = OrderTabTypeToStr(TOrderTabType::ottDepositories);
        tabs.First();
        // After Delete the cursor stands on the following row, so Next is called only for rows
        // that are kept. With two sub-depository rows in succession, an extra Next would skip the
        // second.
        while (!tabs.Eof()) {
            if (tabs.FieldByName(u"tab_type"_s).AsString() == depositories)
                tabs.Delete();
            else
                tabs.Next();
        }
    }
    TfrmBaseOrderTabsView::Save();
}

void TfrmOrder901View::Button1Click()
{
    ShowTabs(TOrderTabType::ottAccountTypes);
}
void TfrmOrder901View::Button2Click()
{
    ShowTabs(TOrderTabType::ottSectionTypes);
}
void TfrmOrder901View::Button3Click()
{
    ShowTabs(TOrderTabType::ottDeponents);
}
void TfrmOrder901View::Button4Click()
{
    ShowTabs(TOrderTabType::ottAccountCodes);
}
void TfrmOrder901View::Button5Click()
{
    ShowTabs(TOrderTabType::ottSectionCodes);
}
void TfrmOrder901View::btDepositsClick()
{
    ShowTabs(TOrderTabType::ottDepositories);
}

} // namespace tarn
