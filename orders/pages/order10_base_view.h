#pragma once

#include "transfer_lookups.h"

#include <orders/base_order_view.h>

#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

namespace Ui {
class TfrmOrder10BaseView;
}

namespace tarn {

class TDBCodeEdit;
class TCustomCodeEdit;
class TfrmSecList;

// The panels of the transfer layout, top to bottom.
enum class TTransferPanel {
    Source1,       // sending sub-depository: edSource1, edSource1_code, edAccount1_part1
    Deponent1,     // sending depositor, account and section
    TargetGroup,   // the group "На счет депо" as a whole
    Target1,       // receiving sub-depository: edTarget1, edTarget1_code
    Deponent2,     // receiving depositor and account (and the free text edGarb)
    Base,          // the basis of the transfer
    BaseDoc,       // number and date of the basis document
    Section2,      // receiving section edAccount2_part2
    ClientAccount, // the account of the depositor's client DBCodeEdit1
    Section2a,     // the second receiving section edAccount2_part1
    Garb,          // the free text beside the beneficiary, inside Deponent2
};

// The fields the inputs of a transfer page are bound to; an empty name leaves the input
// unbound. Defaults() is the layout of orders 10 and 102.
struct TTransferBindings
{
    QString Source1, Source1Code, Account1Part1;
    QString Deponent1Code, Deponent1, Account1Part2;
    QString Target1, Target1Code;
    QString Deponent2Code, Deponent2, Garb;
    QString Base, BasedNumb, BasedDate;
    QString Account2Part2, ClientAccount, Account2Part1;

    static TTransferBindings Defaults();
};

// A person, one of its depo accounts and a section of that account: entering the account edit
// narrows its lookup to the person's accounts, entering the section edit to the sections of
// the person's account. The account may be null for a section that only follows another chain.
struct TTransferChain
{
    TDBCodeEdit *Owner = nullptr;
    TDBCodeEdit *Account = nullptr;
    TDBCodeEdit *Section = nullptr;
};

// The page of every order that moves securities between depo accounts, on the body table
// order10: the sending side ("Со счета депо"), the receiving side ("На счет депо"), the basis
// and the securities list (order_sec, mode 0, no direction), which it opens, saves, cancels and
// checks with the page. The order types differ in the panels they show, the fields the inputs
// are bound to, the person lookups and the defaults; they pass the panels and bindings to the
// constructor and add their chains, lookups and handlers. Account and section lookups narrow
// to the codes typed before them, always with bound values. GUI thread.
class TfrmOrder10BaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder10BaseView)

public:
    explicit TfrmOrder10BaseView(QWidget *parent = nullptr);
    ~TfrmOrder10BaseView() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;
    bool CheckDetails(const TListError &errors) override;
    // The base checks and rules, then the four depo account edits: any invalid one makes the
    // answer lvError.
    quint8 SyntaxCheck(int docId) override;

    // Entering the sending account and the sending section.
    void edDeponent1Enter();
    void edAccount1_part2Enter();

    TfrmSecList &SecList() const;
    // The page's inputs by their names, for the types' own handlers and for tests.
    TDBCodeEdit *edSource1() const;
    TDBCodeEdit *edSource1_code() const;
    TDBCodeEdit *edAccount1_part1() const;
    TDBCodeEdit *edDeponent1_code() const;
    TDBCodeEdit *edDeponent1() const;
    TDBCodeEdit *edAccount1_part2() const;
    TDBCodeEdit *edTarget1() const;
    TDBCodeEdit *edTarget1_code() const;
    TDBCodeEdit *edDeponent2_code() const;
    TDBCodeEdit *edDeponent2() const;
    TDBCodeEdit *edBase() const;
    TDBCodeEdit *edAccount2_part2() const;
    TDBCodeEdit *edAccount2_part1() const;
    TDBCodeEdit *DBCodeEdit1() const;
    QLineEdit *edGarb() const;
    QLineEdit *DBEdit1() const;
    // Whether the panel is part of the page's layout (also while the page is not on screen).
    bool PanelShown(TTransferPanel panel) const;

    // "select * from accounts where person_code = :person_code" with the dialog caption (the
    // registrar pages narrow their accounts alike).
    static void SetAccountsOf(TCustomCodeEdit &edit, const QString &person, const QString &caption);
    // "select * from sections where person_code = ... and account_code = ..." with the caption.
    static void SetSectionsOf(TCustomCodeEdit &edit, const QString &person, const QString &account,
                              const QString &caption);

protected:
    // Shows only the panels listed (the sending group always stays) and binds the inputs.
    TfrmOrder10BaseView(QWidget *parent, const std::vector<TTransferPanel> &shown,
                        const TTransferBindings &bindings);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The chains whose lookups narrow; the sending depositor's chain is the first. A chain's
    // account and section lookups narrow when their edit is entered and as soon as the owner
    // or the account changes, so that "...", Alt+Down and the arrows offer what typing offers.
    void AddChain(const TTransferChain &chain);
    const TTransferChain &Chain(std::size_t index) const { return m_chains.at(index); }
    // Narrowing on entry: accounts of the chain's owner ("Счета депонента %s"), sections of its
    // owner's account ("Разделы депонента %s, на счете %s"). Types with other forms override.
    virtual void AccountEntered(const TTransferChain &chain);
    virtual void SectionEntered(const TTransferChain &chain);

    // Sets the page's lookups, in the order given.
    void SetLookups(std::initializer_list<TTransferLookup> lookups);
    // Paints every input of the shown panels in the required colour.
    void MarkShownInputsRequired();
    // Whether the current body row is a stored one being edited (not one just appended).
    bool EditingStoredRow() const;
    // The defaults of orders 10 and 20: addressed to another receiver than the depository, the
    // sending depositor is looked up among clients and investors and the sending account
    // defaults to the initiator's account of type "S"; addressed to the depository, among the
    // entrustors. Then the sending depositor defaults to the initiator. withCaptions: the
    // lookup's dialog caption says which.
    void SetSendingDefaultsByReceiver(bool withCaptions);
    // On a change of the depositor in owner to a code its lookup found, an empty field gets
    // that person's account of the type (defaults rules).
    void FillAccountOnChange(TDBCodeEdit *owner, const QString &accountField,
                             const QString &accountType);

private:
    void bind(const TTransferBindings &bindings);
    std::vector<std::pair<TTransferPanel, QWidget *>> panelWidgets() const;
    const TTransferChain *chainOf(const QObject *edit, bool account) const;
    void narrowChain(std::size_t index, bool account);

    std::unique_ptr<Ui::TfrmOrder10BaseView> ui;
    std::vector<TTransferChain> m_chains;
};

} // namespace tarn
