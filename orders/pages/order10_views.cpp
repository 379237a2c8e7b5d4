/*
 * Sets up two transfer pages on the shared base page and decides whose accounts and sections their
 * lookups offer. Both constructors add the receiving side as a chain of depositor, account and
 * section, and Activate then sets up the sending defaults. Order 102 also replaces the two entry
 * handlers: they take the person from personOf and rewrite the query of the edit being entered.
 */
#include "order10_views.h"

#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Order 10

TfrmOrder10View::TfrmOrder10View(QWidget *parent)
    : TfrmOrder10BaseView(parent)
{
    // Until a depositor and an account narrow them, the section edits offer every section with
    // the name of its type. The types are a directory of their own that an update may not
    // bring: a section without a known type is offered all the same.
    static constexpr char16_t kEverySection[] =
        u"select s.SECTION_CODE, t.DESCRIPTION from sections s left join section_types t "
        u"on s.SECTION_TYPE = t.SECTION_TYPE";
    SetLookups({
        {&TfrmOrder10View::edAccount1_part2, TTransferColumns::SectionWithDescription,
         kEverySection},
        {&TfrmOrder10View::edAccount2_part2, TTransferColumns::SectionWithDescription,
         kEverySection},
    });
    // The members go in the order owner, account, section; the entry handlers get them back as
    // chain.Owner, chain.Account and chain.Section.
    AddChain({edDeponent2_code(), edDeponent2(), edAccount2_part2()});
    MarkShownInputsRequired();
}

TfrmOrder10View::~TfrmOrder10View() = default;

void TfrmOrder10View::Activate()
{
    TfrmOrder10BaseView::Activate();
    SetSendingDefaultsByReceiver(true);
}

// ---------------------------------------------------------------------------------------------
// Order 102

TfrmOrder102View::TfrmOrder102View(QWidget *parent)
    : TfrmOrder10BaseView(parent)
{
    AddChain({edDeponent2_code(), edDeponent2(), edAccount2_part2()});
    MarkShownInputsRequired();
}

TfrmOrder102View::~TfrmOrder102View() = default;

void TfrmOrder102View::Activate()
{
    TfrmOrder10BaseView::Activate();
    SetDefaultIfKnown(u"DEPONENT_C"_s, Initiator());
}

// Tells the sides apart by the identity of the owner edit, not by its text. With initiator A1 and
// B2 typed on both sides, the sending chain yields A1 and the receiving one B2.
QString TfrmOrder102View::personOf(const TTransferChain &chain) const
{
    return chain.Owner == edDeponent1_code() ? Initiator() : chain.Owner->text();
}

// Does not call the base handler, so columns, query and caption are all set here, for the person
// as it stands on entry.
void TfrmOrder102View::AccountEntered(const TTransferChain &chain)
{
    const QString person = personOf(chain);
    SetTransferColumns(*chain.Account, TTransferColumns::AccountAlone);
    chain.Account->SetSQLText(
        u"select ACCOUNT_CODE from accounts where person_code = :person_code"_s,
        {{u"person_code"_s, person}});
    chain.Account->SetCaptionDialog(u"Счета депонента %1"_s.arg(person));
}

void TfrmOrder102View::SectionEntered(const TTransferChain &chain)
{
    const QString person = personOf(chain);
    const QString account = chain.Account->text();
    SetTransferColumns(*chain.Section, TTransferColumns::SectionAlone);
    chain.Section->SetSQLText(u"select SECTION_CODE from sections where PERSON_CODE = "
                              ":person_code and ACCOUNT_CODE = :account_code"_s,
                              {{u"person_code"_s, person}, {u"account_code"_s, account}});
    // Both values go into one arg() call: chained calls would also replace a place marker that
    // happened to stand in the account text.
    chain.Section->SetCaptionDialog(u"Разделы счета %1, депонента %2"_s.arg(account, person));
}

} // namespace tarn
