/*
 * Runs the account and tax exemption editors against an owner directory seeded with two owners, on
 * SQLite and on PostgreSQL. A test moves the shared dataset cursor with toAccount, changes the
 * current row with set, then either collects the texts of the row checks through checkAccounts or
 * opens an editor modally with its answers scripted beforehand. Editor and test work on the same
 * dataset, so cursor position and unposted edits carry over from one step to the next. The rows
 * are inserted before the owner list is built, and the list goes before the data module does.
 */
#include <directories/lists/custom_list.h>
#include <directories/owners/account_items.h>
#include <directories/owners/owner_directory_access.h>

#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <ownerlists/directory/owner_directory.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The owner directory over the database: an individual (10) with one account, a legal entity
// (20) with accounts "A-1" (with two exemption documents) and "A-2".
class AccountItems : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base set-up returns only from the base, so it has to be asked about
        // here; otherwise the inserts would run without a database. After this return m_owners and
        // m_scope stay null.
        if (IsSkipped())
            return;
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('ACCT', '01', '01', 'Счет владельца', 'Y', 1, 'Y'), "
             "('ACCT', '02', '02', 'Счет номинального держателя', 'Y', 2, 'Y'), "
             "('ACCT', '03', '03', 'Счет доверительного управляющего', 'Y', 3, 'Y'), "
             "('TAXD', 'T1', 'T1', 'Справка о резидентстве', 'Y', 1, 'Y')"_s);
        exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, name) values "
             "(10, 'IND', 'INDV', 'Иванов'), (20, 'LEG', 'LEGL', 'ООО Ромашка')"_s);
        // Account 1 belongs to the individual yet carries type '02', which lets a later test see
        // the editor turn it into '01'. Account 2 is flagged for tax concession and owns both
        // exemption rows; account 3 has neither the flag nor a document.
        exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code, transfer_income, tax_concession) values "
             "(1, 10, '02', 'I-1', 'Y', 'N'), (2, 20, '02', 'A-1', 'Y', 'Y'), "
             "(3, 20, '03', 'A-2', 'N', 'N')"_s);
        exec(u"insert into rd_tax_exemption (tax_exemption_id, owner_account_id, tax_exemption) "
             "values (1, 2, 'T1'), (2, 2, 'T1')"_s);
        // Counters start at 1000, well above the literal ids 1 to 3 used in the inserts, so a key
        // drawn from them does not meet a seeded one.
        exec(u"insert into s_counters (counter_id, counter_value, system) values "
             "('tax_exemption_id', 1000, 'Y'), ('owner_account_id', 1000, 'Y')"_s);
        m_owners = std::make_unique<TDBOwnerList>();
        m_scope = std::make_unique<TOwnerDirectoryScope>(*m_owners);
    }
    void TearDown() override
    {
        // The scope was built on a reference to the owner list, so it ends first. After a skipped
        // set-up both pointers are null and the resets do nothing.
        m_scope.reset();
        m_owners.reset();
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }
    TDataSet &accounts() const { return m_owners->GetDataSet(TDBOwnerList::dsAccounts); }
    TDataSet &exemptions() const
    {
        return m_owners->GetDataSet(TDBOwnerList::dsTaxExemptions);
    }
    // The owner is found before the account because a number is unique only within its owner. A
    // failed assertion returns from this helper alone; the calling test goes on with the cursor
    // wherever it was.
    void toAccount(const QString &owner, const QString &code)
    {
        ASSERT_TRUE(m_owners->FindOwner(owner));
        ASSERT_TRUE(accounts().Locate(u"account_code"_s, code));
    }
    void set(const QString &field, const QVariant &value)
    {
        accounts().Edit();
        accounts().FieldByName(field).SetValue(value);
        accounts().Post();
    }
    // The row checks of the owner's accounts, as the owner's account list runs them.
    QStringList checkAccounts()
    {
        // Builds a list over the current owner's accounts and lets it check its rows with the
        // account editor's rules. The result of CheckData is ignored: an empty list of texts means
        // that the rows passed.
        TfrmCustomList list;
        list.SetItemClass(TItemClass::Of<TfrmAccountItem>());
        list.SetKeyFieldName(u"owner_account_id"_s);
        list.SetDataSet(&accounts());
        SyntaxChecker().BeginCheck(nullptr);
        list.CheckData();
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        // The texts are copied out while the run is still open, and the run is closed before
        // returning so that the next call starts its own.
        SyntaxChecker().EndCheck();
        return texts;
    }

    std::unique_ptr<TDBOwnerList> m_owners;
    std::unique_ptr<TOwnerDirectoryScope> m_scope;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(AccountItems, ChecksOfTheAccounts)
{
    ASSERT_TRUE(m_owners->FindOwner(u"LEG"_s));
    EXPECT_EQ(checkAccounts(), QStringList());
    // An object of trust management belongs to a "03" account only.
    toAccount(u"LEG"_s, u"A-1"_s);
    set(u"object_name"_s, u"Фонд"_s);
    // A-1 is of type "02", where the name of a trust management object has to be empty, so exactly
    // this one message is expected from the two accounts.
    EXPECT_EQ(checkAccounts(),
              QStringList{FormatCheckMessage(ErrorMessages().Message(TCheckKind::ckMustBeEmpty),
                                             {u"Наименование объекта доверительного управления"_s})});
    set(u"object_name"_s, QVariant());
    // A-1 has been emptied again, so the same name now stands on A-2 alone. A-2 is of type "03"
    // and the name is allowed there.
    toAccount(u"LEG"_s, u"A-2"_s);
    set(u"object_name"_s, u"Фонд"_s);
    EXPECT_EQ(checkAccounts(), QStringList());
    // Exemptions flagged without a document (the check run left the first account current).
    toAccount(u"LEG"_s, u"A-2"_s);
    set(u"tax_concession"_s, u"Y"_s);
    // A-2 has no exemption rows, so the flag "Y" lacks its document. Its object name is still
    // filled and adds no message.
    EXPECT_EQ(checkAccounts(),
              QStringList{u"При наличии налоговых льгот необходимо указание документа основания"_s});
}

TEST_P(AccountItems, ARepeatedNumberWithinTheOwnerIsRefused)
{
    toAccount(u"LEG"_s, u"A-2"_s);
    set(u"account_code"_s, u"A-1"_s);
    // A-2 has already been posted with the number A-1, so the row the editor receives is the
    // repetition itself.
    TfrmAccountItem editor;
    editor.SetDataSet(&accounts());
    m_messages->SetDefaultAnswer(IDNO);
    // The callback has to be set before Execute, which blocks until the dialog closes. The accept
    // is refused, and the reject then ends the dialog, so Execute returns false.
    test::WhenModalShown([](QDialog *dialog) {
        dialog->accept(); // refused: the dialog stays
        dialog->reject();
    });
    EXPECT_FALSE(editor.Execute());
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    EXPECT_TRUE(m_messages->Shown().front().contains(
        u"номер счета в рамках клиента должен быть уникальным"_s))
        << m_messages->Shown().front().toStdString();
    // The same number at another owner is no repetition.
    accounts().Cancel();
    // The individual now takes the number A-1, which the legal entity uses as well. The check
    // compares numbers within one owner, so no text comes back.
    toAccount(u"IND"_s, u"I-1"_s);
    set(u"account_code"_s, u"A-1"_s);
    EXPECT_EQ(checkAccounts(), QStringList());
}

TEST_P(AccountItems, AnIndividualsAccountIsOfType01)
{
    toAccount(u"IND"_s, u"I-1"_s);
    TfrmAccountItem editor;
    editor.SetDataSet(&accounts());
    // Binding alone changes the seeded "02" to "01"; the dialog has not been executed. The field
    // is locked as well, so the user can't choose another type for an individual.
    EXPECT_EQ(accounts().FieldByName(u"account_type"_s).AsString(), u"01"_s);
    EXPECT_TRUE(editor.edAccountType()->isReadOnly());
    // Whatever the first editor left unposted is dropped before the cursor moves to the other
    // owner.
    accounts().Cancel();
    toAccount(u"LEG"_s, u"A-1"_s);
    TfrmAccountItem legal;
    legal.SetDataSet(&accounts());
    EXPECT_EQ(accounts().FieldByName(u"account_type"_s).AsString(), u"02"_s);
    EXPECT_FALSE(legal.edAccountType()->isReadOnly());
}

TEST_P(AccountItems, ClearingTheExemptionsAsksFirst)
{
    toAccount(u"LEG"_s, u"A-1"_s);
    ASSERT_EQ(exemptions().RecordCount(), 2);
    TfrmAccountItem editor;
    editor.SetDataSet(&accounts());
    ASSERT_TRUE(editor.cbTaxExemption()->isChecked());
    test::TShotFolder shots;
    // Only the first click's answer is queued here; the answer to the second is queued inside the
    // callback, just before that click. The default set further down serves the questions asked
    // after these two.
    m_messages->QueueAnswer(IDNO);
    test::WhenModalShown([this, &editor, &shots](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"account_item"_s);
        editor.cbTaxExemption()->click();
        EXPECT_TRUE(editor.cbTaxExemption()->isChecked());
        EXPECT_EQ(exemptions().RecordCount(), 2);
        m_messages->QueueAnswer(IDYES);
        editor.cbTaxExemption()->click();
        EXPECT_FALSE(editor.cbTaxExemption()->isChecked());
        // After "Yes" the two documents are gone from the dataset at once, while the dialog is
        // still open; the rejection below has to bring them back.
        EXPECT_EQ(exemptions().RecordCount(), 0);
        dialog->reject(); // "Сохранить?" No: the kept account comes back
    });
    m_messages->SetDefaultAnswer(IDNO);
    EXPECT_FALSE(editor.Execute());
    EXPECT_EQ(m_messages->Shown().front(),
              u"Снятие флажка приведет к удалению документов, указанных в блоке \"Основания для "
              "налоговых льгот\".\rВы настаиваете на снятии флажка?"_s);
    // The account is located again before reading, so the two documents and the "Y" flag are
    // checked on A-1 and not on whatever row the cancel left current.
    toAccount(u"LEG"_s, u"A-1"_s);
    EXPECT_EQ(exemptions().RecordCount(), 2);
    EXPECT_EQ(accounts().FieldByName(u"tax_concession"_s).AsString(), u"Y"_s);
}

TEST_P(AccountItems, TaxExemptionEditorShowsItsDocument)
{
    toAccount(u"LEG"_s, u"A-1"_s);
    ASSERT_GT(exemptions().RecordCount(), 0);
    TfrmTaxExemptionItem editor;
    editor.SetDataSet(&exemptions());
    test::TShotFolder shots;
    test::WhenModalShown([&shots](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"tax_exemption_item"_s);
        dialog->reject();
    });
    m_messages->SetDefaultAnswer(IDNO);
    EXPECT_FALSE(editor.Execute());
}

// A list whose row check fails by an exception.
class TThrowingList final : public TfrmCustomList
{
protected:
    // Throwing from the row check makes the list leave its check halfway, which shows whether the
    // caller puts its binding flag back on that path too.
    bool CheckRow() override { throw Exception(u"сбой проверки"_s); }
};

TEST_P(AccountItems, TheOwnerListBindingEndsWithItsCheck)
{
    TMemoryDataSet rows;
    for (const char16_t *name : {u"ol_tax_exempt_id", u"tax_document_type_code", u"narrative",
                                 u"comment"})
        rows.AddField(QString::fromUtf16(name), TFieldType::String, 60);
    rows.AppendRecord({u"1"_s, u"T1"_s, QVariant(), u"x"_s});
    TThrowingList failing;
    failing.SetItemClass(TItemClass::Of<TfrmTaxExemptionItem>());
    failing.SetDataSet(&rows);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_THROW(CheckOwnerListTaxExemptions(failing), Exception);
    // The flag is static and so shared by the editors made later. If it stayed set after the
    // exception, an ordinary exemption editor would bind to the order's columns.
    EXPECT_FALSE(TfrmTaxExemptionItem::BindToOwnerListOnSetup);
    // A list over the order-62 columns checks its rows bound to them.
    TfrmCustomList list;
    list.SetItemClass(TItemClass::Of<TfrmTaxExemptionItem>());
    list.SetDataSet(&rows);
    EXPECT_TRUE(CheckOwnerListTaxExemptions(list));
    EXPECT_FALSE(TfrmTaxExemptionItem::BindToOwnerListOnSetup);
    rows.Edit();
    rows.FieldByName(u"tax_document_type_code"_s).SetValue(u"ZZ"_s);
    rows.Post();
    // "ZZ" is not among the seeded TAXD codes, where "T1" is the only one, so the row that passed
    // before now fails.
    EXPECT_FALSE(CheckOwnerListTaxExemptions(list));
    SyntaxChecker().EndCheck();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AccountItems,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
