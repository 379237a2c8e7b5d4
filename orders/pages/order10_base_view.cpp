/*
 * Runs the entry page of orders stored in order10, where securities move from one depo account to
 * another. One widget layout serves several order types: the constructor hides the panels a type
 * does not list and binds its inputs to the fields that type names. The links owner, account,
 * section are kept in m_chains, and both a focus change and a new code in an edit lead through
 * them to AccountEntered or SectionEntered, which rewrite the lookup's query and caption. Opening,
 * saving, cancelling and closing act on both the base page and the embedded securities list, in an
 * order that differs by operation.
 */
#include "order10_base_view.h"

#include "ui_order10_base_view.h"

#include <orders/order_body_table.h>
#include <orders/sec_list.h>

#include <documents/codes/doc_codes.h>
#include <documents/lookups/reference_lookups.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/settings/param_store.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>
#include <ui/edits/date_edit.h>

#include <QEvent>
#include <QFocusEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Sections are 17 characters; a basis is free text of at most 254.
static constexpr int kSectionLength = 17;
static constexpr int kBaseLength = 254;

// Members not assigned here stay empty, and bind skips empty names, so the sending and receiving
// sub-depository inputs, the free text and the second receiving section have no field in this
// layout. ClientAccount does get LORO_ACC_C although the default panels leave its panel out, so
// that edit is bound while hidden.
TTransferBindings TTransferBindings::Defaults()
{
    TTransferBindings b;
    b.Deponent1Code = u"DEPONENT_C"_s;
    b.Deponent1 = u"DEP_ACC_C"_s;
    b.Account1Part2 = u"SEC_C"_s;
    b.Deponent2Code = u"CORR_CODE"_s;
    b.Deponent2 = u"COR_ACC_C"_s;
    b.Base = u"BASE_ON"_s;
    b.BasedNumb = u"BASED_NUMB"_s;
    b.BasedDate = u"BASED_DATE"_s;
    b.Account2Part2 = u"COR_SEC_C"_s;
    b.ClientAccount = u"LORO_ACC_C"_s;
    return b;
}

// Garb is not in this list, so edGarb is hidden even though the Deponent2 panel around it is
// shown.
TfrmOrder10BaseView::TfrmOrder10BaseView(QWidget *parent)
    : TfrmOrder10BaseView(parent,
                          {TTransferPanel::Deponent1, TTransferPanel::TargetGroup,
                           TTransferPanel::Deponent2, TTransferPanel::Base, TTransferPanel::BaseDoc,
                           TTransferPanel::Section2},
                          TTransferBindings::Defaults())
{}

// Does the whole setup; the public constructor only delegates to it. A derived type's constructor
// body runs afterwards, so its own SetLookups calls replace the queries and captions given here,
// and its chains come after the first one.
TfrmOrder10BaseView::TfrmOrder10BaseView(QWidget *parent, const std::vector<TTransferPanel> &shown,
                                         const TTransferBindings &bindings)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder10BaseView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order10"_s);

    using V = TfrmOrder10BaseView;
    using enum TTransferColumns;
    static constexpr char16_t kEveryDeponent[] = u"select person_code, short_name from q_deponents";
    // An entry without a query or caption sets only the columns. The account and section edits
    // mostly start that way, since their query depends on the person and account entered later.
    SetLookups({
        {&V::edSource1_code, Person, kEveryDeponent, u"Код депонента"},
        {&V::edDeponent1_code, Person, kEveryDeponent, u"Код депонента"},
        {&V::edTarget1_code, Person, kEveryDeponent, u"Код депонента"},
        {&V::edDeponent2_code, Person, kEveryDeponent, u"Код депонента"},
        {&V::edSource1, Account},
        {&V::edDeponent1, Account},
        {&V::edTarget1, Account, nullptr, u"Счет депонента"},
        {&V::edDeponent2, Account, nullptr, u"Счет депонента"},
        {&V::DBCodeEdit1, Account},
        {&V::edAccount1_part1, Section},
        {&V::edAccount1_part2, Section},
        {&V::edAccount2_part2, Section, nullptr, u"Раздел счета"},
        {&V::edAccount2_part1, Section},
        {&V::edBase, Base, u"select BASE from bases", u"Основания"},
    });
    const std::pair<TDBCodeEdit *, QLineEdit *> persons[] = {{ui->edSource1_code, ui->Edit1},
                                                             {ui->edDeponent1_code, ui->Edit8},
                                                             {ui->edTarget1_code, ui->Edit2},
                                                             {ui->edDeponent2_code, ui->Edit16}};
    // Gives each person code edit the line edit that takes the name belonging to the code, and the
    // text to use when the code is unknown.
    for (const auto &[person, name] : persons) {
        person->SetNameEdit(name);
        person->SetNameNotFoundStr(u"Депонент не найден"_s);
    }
    for (TDBCodeEdit *section :
         {ui->edAccount1_part1, ui->edAccount1_part2, ui->edAccount2_part2, ui->edAccount2_part1}) {
        section->setMaxLength(kSectionLength);
        // Wide enough for the whole section code beside the button.
        section->setMinimumWidth(
            section->fontMetrics().horizontalAdvance(QString(kSectionLength, u'0')) + 48);
    }
    // The basis is free text in mixed case, picked from the bases or typed.
    ui->edBase->setValidator(nullptr);
    ui->edBase->setMaxLength(kBaseLength);

    // Sets visibility both ways, so a panel's state in the form file does not matter: what is not
    // listed in shown is hidden.
    for (const auto &[panel, widget] : panelWidgets())
        widget->setVisible(std::find(shown.begin(), shown.end(), panel) != shown.end());
    bind(bindings);

    // This chain must be added first: edDeponent1Enter and edAccount1_part2Enter take
    // m_chains.front() to be the sending depositor's chain.
    AddChain({ui->edDeponent1_code, ui->edDeponent1, ui->edAccount1_part2});
    // The filter also goes on edits that no chain uses yet, because derived types add their chains
    // later. Until then chainOf finds nothing for them and their focus events pass through
    // unchanged. A chain over an edit missing from this list would narrow on a changed code but
    // not on entry.
    for (QWidget *edit :
         {ui->edSource1, ui->edAccount1_part1, ui->edDeponent1, ui->edAccount1_part2, ui->edTarget1,
          ui->edDeponent2, ui->edAccount2_part2, ui->edAccount2_part1, ui->DBCodeEdit1})
        edit->installEventFilter(this);
    // The securities list keeps its own modified state; this connection marks the page as modified
    // too.
    connect(ui->frmSecList1, &TfrmSecList::changed, this, &TfrmOrder10BaseView::SetModified);
}

// The qualified name states which Close runs: during destruction a derived override is no longer
// reachable. The call belongs in the body, since ui is destroyed only after it and Close still
// uses the list widget.
TfrmOrder10BaseView::~TfrmOrder10BaseView()
{
    TfrmOrder10BaseView::Close();
}

// The table holds references to the strings of b, not copies, which works because it lives no
// longer than this call.
void TfrmOrder10BaseView::bind(const TTransferBindings &b)
{
    const std::pair<TDBCodeEdit *, const QString &> codeEdits[] = {
        {ui->edSource1, b.Source1},
        {ui->edSource1_code, b.Source1Code},
        {ui->edAccount1_part1, b.Account1Part1},
        {ui->edDeponent1_code, b.Deponent1Code},
        {ui->edDeponent1, b.Deponent1},
        {ui->edAccount1_part2, b.Account1Part2},
        {ui->edTarget1, b.Target1},
        {ui->edTarget1_code, b.Target1Code},
        {ui->edDeponent2_code, b.Deponent2Code},
        {ui->edDeponent2, b.Deponent2},
        {ui->edBase, b.Base},
        {ui->edAccount2_part2, b.Account2Part2},
        {ui->DBCodeEdit1, b.ClientAccount},
        {ui->edAccount2_part1, b.Account2Part1},
    };
    // An empty name leaves the edit without a binder, and MarkShownInputsRequired later passes
    // over such an edit.
    for (const auto &[edit, field] : codeEdits) {
        if (!field.isEmpty())
            ds->BindControl(edit, field);
    }
    if (!b.Garb.isEmpty())
        ds->Bind(ui->edGarb, b.Garb);
    if (!b.BasedNumb.isEmpty())
        ds->Bind(ui->DBEdit1, b.BasedNumb);
    if (!b.BasedDate.isEmpty())
        ds->BindControl(ui->dtBasedDate, b.BasedDate);
}

// ---------------------------------------------------------------------------------------------
// The inputs

TfrmSecList &TfrmOrder10BaseView::SecList() const
{
    return *ui->frmSecList1;
}

TDBCodeEdit *TfrmOrder10BaseView::edSource1() const
{
    return ui->edSource1;
}
TDBCodeEdit *TfrmOrder10BaseView::edSource1_code() const
{
    return ui->edSource1_code;
}
TDBCodeEdit *TfrmOrder10BaseView::edAccount1_part1() const
{
    return ui->edAccount1_part1;
}
TDBCodeEdit *TfrmOrder10BaseView::edDeponent1_code() const
{
    return ui->edDeponent1_code;
}
TDBCodeEdit *TfrmOrder10BaseView::edDeponent1() const
{
    return ui->edDeponent1;
}
TDBCodeEdit *TfrmOrder10BaseView::edAccount1_part2() const
{
    return ui->edAccount1_part2;
}
TDBCodeEdit *TfrmOrder10BaseView::edTarget1() const
{
    return ui->edTarget1;
}
TDBCodeEdit *TfrmOrder10BaseView::edTarget1_code() const
{
    return ui->edTarget1_code;
}
TDBCodeEdit *TfrmOrder10BaseView::edDeponent2_code() const
{
    return ui->edDeponent2_code;
}
TDBCodeEdit *TfrmOrder10BaseView::edDeponent2() const
{
    return ui->edDeponent2;
}
TDBCodeEdit *TfrmOrder10BaseView::edBase() const
{
    return ui->edBase;
}
TDBCodeEdit *TfrmOrder10BaseView::edAccount2_part2() const
{
    return ui->edAccount2_part2;
}
TDBCodeEdit *TfrmOrder10BaseView::edAccount2_part1() const
{
    return ui->edAccount2_part1;
}
TDBCodeEdit *TfrmOrder10BaseView::DBCodeEdit1() const
{
    return ui->DBCodeEdit1;
}
QLineEdit *TfrmOrder10BaseView::edGarb() const
{
    return ui->edGarb;
}
QLineEdit *TfrmOrder10BaseView::DBEdit1() const
{
    return ui->DBEdit1;
}

// The single mapping from panel to widget, used both to lay out the page and to answer PanelShown.
// A new TTransferPanel value needs an entry here, otherwise it cannot be hidden and PanelShown
// reports false for it. Garb maps to the edit itself, not to a containing panel.
std::vector<std::pair<TTransferPanel, QWidget *>> TfrmOrder10BaseView::panelWidgets() const
{
    return {
        {TTransferPanel::Source1, ui->pnSource1},
        {TTransferPanel::Deponent1, ui->pnDeponent1},
        {TTransferPanel::TargetGroup, ui->gbTarget},
        {TTransferPanel::Target1, ui->pnTarget1},
        {TTransferPanel::Deponent2, ui->pnDeponent2},
        {TTransferPanel::Base, ui->pnBase},
        {TTransferPanel::BaseDoc, ui->pnBaseDoc},
        {TTransferPanel::Section2, ui->pnSection2},
        {TTransferPanel::ClientAccount, ui->pnClientAccount},
        {TTransferPanel::Section2a, ui->pnSection2a},
        {TTransferPanel::Garb, ui->edGarb},
    };
}

bool TfrmOrder10BaseView::PanelShown(TTransferPanel panel) const
{
    for (const auto &[each, widget] : panelWidgets()) {
        // isHidden tells whether the widget itself was hidden, so the answer is right before the
        // page is on screen, when isVisible would be false for all panels. Parents are not looked
        // at: Garb listed without Deponent2 still counts as shown.
        if (each == panel)
            return !widget->isHidden();
    }
    return false;
}

void TfrmOrder10BaseView::MarkShownInputsRequired()
{
    for (QWidget *control : OwnedControls(this)) {
        // A control counts as shown when no panel up to the page hides it.
        bool shown = true;
        // Climbs from the control to the page, excluding the page itself, so a page not yet on
        // screen does not make its inputs count as hidden. One hidden ancestor is enough: an edit
        // inside a hidden pnTarget1 is left out though the edit was not hidden itself.
        for (QWidget *w = control; w && w != this; w = w->parentWidget())
            shown = shown && !w->isHidden();
        // The securities list is excluded as a whole, and an input needs a field binder to be
        // marked, so unbound edits keep their colour.
        if (shown && IsDataControl(control) && !qobject_cast<TfrmSecList *>(control) &&
            TFieldBinder::Of(control))
            SetComponentRequired(control, true);
    }
}

// ---------------------------------------------------------------------------------------------
// The page operations

void TfrmOrder10BaseView::Open(int docId)
{
    // The base page opens first, then the list for the same document. Read-only is only ever
    // switched on here; a parameter other than yes leaves the list's state as it is.
    TfrmBaseOrderView::Open(docId);
    ui->frmSecList1->Open(docId, 0, 0, QString());
    if (ParamIsYes(u"ReadOnly"_s))
        ui->frmSecList1->SetReadOnly(true);
}

void TfrmOrder10BaseView::Cancel()
{
    // The list drops its changes before the base page does.
    ui->frmSecList1->Cancel();
    TfrmBaseOrderView::Cancel();
}

void TfrmOrder10BaseView::Save()
{
    // The list is saved first; if that throws, the base page's save is not reached.
    ui->frmSecList1->Save();
    TfrmBaseOrderView::Save();
}

void TfrmOrder10BaseView::SaveCommitted()
{
    ui->frmSecList1->SaveCommitted();
    TfrmBaseOrderView::SaveCommitted();
}

// The page counts as modified when either part is, so a change in the securities alone is enough.
bool TfrmOrder10BaseView::IsModified() const
{
    return TfrmBaseOrderView::IsModified() || ui->frmSecList1->IsModified();
}

void TfrmOrder10BaseView::Close()
{
    ui->frmSecList1->Close();
    TfrmBaseOrderView::Close();
}

// Reduces the list's numeric answer to a yes or no: zero fails the details, any other value
// passes. The error argument is not used.
bool TfrmOrder10BaseView::CheckDetails(const TListError &)
{
    return ui->frmSecList1->SyntaxCheck(PageIndex(), u"1"_s) != 0;
}

quint8 TfrmOrder10BaseView::SyntaxCheck(int docId)
{
    // The base check runs first and its result is kept, so its work is done even when an account
    // turns out invalid.
    const quint8 result = TfrmBaseOrderView::SyntaxCheck(docId);
    bool accountsValid = true;
    // The call stands left of &&, so all four edits are checked even after a failure. With
    // edDeponent1 invalid and the other three valid, the flag goes false at the first and stays
    // false, yet the others are still examined. The edits are taken whether or not their panels
    // are shown.
    for (QWidget *account : {ui->edDeponent1, ui->edDeponent2, ui->edSource1, ui->edTarget1})
        accountsValid = CheckDepoAccountEdit(account) && accountsValid;
    return accountsValid ? result : lvError;
}

// ---------------------------------------------------------------------------------------------
// Lookups narrowed on entry

// The window coming back (after a dialog, when it is activated) or a popup closing gives the
// edit its focus again without its being entered: its lookup may be open in its own dialog
// just then, and is left as it is.
static bool order10Entered(const QEvent *event)
{
    if (event->type() != QEvent::FocusIn)
        return false;
    // The cast is valid only because the type was tested above: Qt delivers FocusIn as a
    // QFocusEvent.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

// An edit is looked up as an account first and as a section only if that fails, so the account
// role wins if it has both. The narrowing happens before the event goes on to the base filter,
// whose answer is returned, so focus handling itself is not cut short here.
bool TfrmOrder10BaseView::eventFilter(QObject *watched, QEvent *event)
{
    if (order10Entered(event)) {
        if (const TTransferChain *chain = chainOf(watched, true))
            AccountEntered(*chain);
        else if (const TTransferChain *sectionChain = chainOf(watched, false))
            SectionEntered(*sectionChain);
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

void TfrmOrder10BaseView::AddChain(const TTransferChain &chain)
{
    // The handlers capture the position, not a reference: a later push_back may move the vector's
    // elements and leave a reference dangling. This relies on chains being only appended, never
    // removed or reordered.
    const std::size_t index = m_chains.size();
    m_chains.push_back(chain);
    // The edit's focus is no sure sign of a lookup about to open: the ellipsis button opens it
    // while the focus may still be elsewhere (and a window not yet active gets no focus event).
    // A new text narrows (typed, picked or shown); leaving an edit changes nothing and must not
    // close a lookup open in its dialog.
    connect(chain.Owner, &TCustomCodeEdit::codeChanged, this,
            [this, index](TChangeCircumstances circumstances) {
                if (circumstances != TChangeCircumstances::ccDueToFastFind)
                    return;
                // A new owner affects both lookups. The section query uses whatever the account
                // edit holds at that moment: with the owner changed to B while the account reads
                // 100, accounts are narrowed to B and sections to B on account 100.
                narrowChain(index, true);
                narrowChain(index, false);
            });
    // A chain without an account has nothing to listen to here; only its owner is connected.
    if (chain.Account)
        connect(chain.Account, &TCustomCodeEdit::codeChanged, this,
                [this, index](TChangeCircumstances circumstances) {
                    if (circumstances == TChangeCircumstances::ccDueToFastFind)
                        narrowChain(index, false);
                });
}

// A change narrows only to a code given: a cleared owner or account leaves the lookup as it
// is (the types' defaults offer what their pages offer before anything is chosen).
void TfrmOrder10BaseView::narrowChain(std::size_t index, bool account)
{
    const TTransferChain &chain = m_chains.at(index);
    // The flag picks the lookup to narrow, not the edit that changed. Going through the virtual
    // methods lets a type's override apply to changed codes just as it does on entry.
    if (account && chain.Account && !chain.Owner->text().isEmpty())
        AccountEntered(chain);
    else if (!account && chain.Section && chain.Account && !chain.Account->text().isEmpty())
        SectionEntered(chain);
}

// Returns the first chain that has the edit in the asked role, or null. The pointer leads into
// m_chains, so it must not be kept across an AddChain.
const TTransferChain *TfrmOrder10BaseView::chainOf(const QObject *edit, bool account) const
{
    for (const TTransferChain &chain : m_chains) {
        if ((account ? static_cast<QObject *>(chain.Account) : chain.Section) == edit)
            return &chain;
    }
    return nullptr;
}

void TfrmOrder10BaseView::edDeponent1Enter()
{
    AccountEntered(m_chains.front());
}

void TfrmOrder10BaseView::edAccount1_part2Enter()
{
    SectionEntered(m_chains.front());
}

// Unlike narrowChain, this does not test for an empty owner: entering the account edit narrows by
// whatever the owner edit holds, even nothing.
void TfrmOrder10BaseView::AccountEntered(const TTransferChain &chain)
{
    const QString person = chain.Owner->text();
    SetAccountsOf(*chain.Account, person, u"Счета депонента %1"_s.arg(person));
}

void TfrmOrder10BaseView::SectionEntered(const TTransferChain &chain)
{
    const QString person = chain.Owner->text();
    const QString account = chain.Account->text();
    // Both values go into one arg call, which replaces the markers in a single pass; chained calls
    // would also replace a %2 occurring inside the person code.
    SetSectionsOf(*chain.Section, person, account,
                  u"Разделы депонента %1, на счете %2"_s.arg(person, account));
}

void TfrmOrder10BaseView::SetLookups(std::initializer_list<TTransferLookup> lookups)
{
    for (const TTransferLookup &lookup : lookups) {
        // Input is a pointer to one of the page's accessor methods, called on this page, so ui
        // must already exist when SetLookups runs.
        TDBCodeEdit &edit = *(this->*lookup.Input)();
        // Columns first: a new statement shows the name of the code typed through them.
        SetTransferColumns(edit, lookup.Columns);
        // Null means leave as is, so a later call can change the query and keep the earlier
        // caption.
        if (lookup.Caption)
            edit.SetCaptionDialog(QString::fromUtf16(lookup.Caption));
        if (lookup.Sql)
            edit.SetSQLText(QString::fromUtf16(lookup.Sql));
    }
}

void TfrmOrder10BaseView::SetAccountsOf(TCustomCodeEdit &edit, const QString &person,
                                        const QString &caption)
{
    SetTransferColumns(edit, TTransferColumns::AccountWithType);
    // The code travels as a bound value, so a quote in it stays data and cannot alter the
    // statement. The columns are set before the query for the reason given in SetLookups.
    edit.SetSQLText(u"select * from accounts where person_code = :person_code"_s,
                    {{u"person_code"_s, person}});
    edit.SetCaptionDialog(caption);
}

void TfrmOrder10BaseView::SetSectionsOf(TCustomCodeEdit &edit, const QString &person,
                                        const QString &account, const QString &caption)
{
    SetTransferColumns(edit, TTransferColumns::SectionWithType);
    // Both conditions are needed because the section is sought by person and account together; the
    // two names in the statement must match the keys of the bound values.
    edit.SetSQLText(u"select * from sections where person_code = :person_code and "
                    "account_code = :account_code"_s,
                    {{u"person_code"_s, person}, {u"account_code"_s, account}});
    edit.SetCaptionDialog(caption);
}

// ---------------------------------------------------------------------------------------------
// Helpers for the types

void TfrmOrder10BaseView::SetSendingDefaultsByReceiver(bool withCaptions)
{
    // The receiver is read once, so the query, the caption and the account default all follow the
    // same answer. Later changes of the receiver have no effect until this is called again.
    const bool toDepository = IsDepositoryCode(Receiver());
    SetLookups({{&TfrmOrder10BaseView::edDeponent1_code, TTransferColumns::Person,
                 toDepository ? u"select person_code, short_name from q_contrag"
                              : u"select person_code, short_name from q_clients",
                 !withCaptions  ? nullptr
                 : toDepository ? u"Код депонента (Доверители)"
                                : u"Код депонента (Клиенты и инвесторы)"}});
    // For a depository receiver no account is proposed. Otherwise the need for a default is tested
    // first, so the initiator's account is not looked up when the field takes none.
    if (!toDepository && NeedsDefaultValue(u"DEP_ACC_C"_s))
        SetDefaultIfKnown(u"DEP_ACC_C"_s, GetPersonAccountCode(Initiator(), u"S"_s));
    SetDefaultIfKnown(u"DEPONENT_C"_s, Initiator());
}

void TfrmOrder10BaseView::FillAccountOnChange(TDBCodeEdit *owner, const QString &accountField,
                                              const QString &accountType)
{
    // The strings are captured by value because the handler outlives this call and its reference
    // parameters. Unlike the chains, it ignores the circumstances and reacts to any change of
    // code. The account lookup comes last, after the state, the found code and the need for a
    // default have been confirmed.
    connect(owner, &TCustomCodeEdit::codeChanged, this,
            [this, owner, accountField, accountType](TChangeCircumstances) {
                if (State() == 1 && owner->Found() && NeedsDefaultValue(accountField))
                    SetDefaultIfKnown(accountField,
                                      GetPersonAccountCode(owner->text(), accountType));
            });
}

bool TfrmOrder10BaseView::EditingStoredRow() const
{
    // Activity is tested first, so the state is asked only of an open table; a row in any state
    // other than Edit gives false.
    return tblOrder->Active() && tblOrder->State() == TDataSetState::Edit;
}

} // namespace tarn
