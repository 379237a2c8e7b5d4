/*
 * Runs the bank requisites list and its rouble, currency and account editors against a small owner
 * directory, once per database kind. The fixture fills the tables and then builds the directory
 * object; forms and tests work on its same two datasets, requisites and their links to accounts,
 * so both see each other's edits. Row position matters: an owner is found first, then its
 * requisites, and the link dataset follows that row. Modal dialogs are driven by callbacks
 * registered before the call that opens them, and message boxes take their answers from a script
 * set up beforehand.
 */
#include <directories/bank/bank_prop_items.h>
#include <directories/bank/bank_requisites_frames.h>
#include <directories/lists/custom_list.h>
#include <directories/owners/owner_directory_access.h>

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <ownerlists/directory/owner_directory.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The three texts are compared literally with the check results. This one is expected for
// requisites without any link, such as the untouched row 101.
const QString kNoLinks = u"К введенным банковским реквизитам не привязано ни одного счета депо и "
                         "они не будут использоваться при формировании списка владельцев ценных "
                         "бумаг."_s;
// Expected when two requisites in the same currency serve one account; the same account under
// roubles and under dollars does not raise it.
const QString kLinkedElsewhere = u"К введенным банковским реквизитам привязан счет депо, "
                                 "сопоставленный другим банковским реквизитам."_s;
// Expected when a link names an account missing from the owner's own accounts, such as A-9 for
// "TWO".
const QString kNotAnAccount = u"К банковским реквизитам привязан счет депо / тип счета депо, "
                              "отсутствующий в \"Счетах депо клиента\"."_s;

// The owner directory over the database: "ONE" with the single account O-1; "TWO" with A-1
// and A-2, its rouble requisites 100 serving A-1 and its currency requisites 101 (USD) serving
// nothing.
class BankPropItems : public test::OnBothDatabasesWithDataModule
{
protected:
    // The rows are inserted before the directory object is created. The base class goes first
    // because it may skip the test, and then nothing here may touch the database.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('ACCT', '02', '02', 'Счет номинального держателя', 'Y', 2, 'Y'), "
             "('ACCT', '03', '03', 'Счет доверительного управляющего', 'Y', 3, 'Y')"_s);
        // These display values, not the longer dictionary names above, are what the account editor
        // shows after the type code, as in "02 - Номинальный держатель".
        exec(u"insert into display_values (group_id, field_name, field_value, display_value) "
             "values ('owner_list', 'account_type', '02', 'Номинальный держатель'), "
             "('owner_list', 'account_type', '03', 'Доверительный управляющий')"_s);
        exec(u"insert into currencies (currency_code, name) values ('USD', 'Доллар США'), "
             "('EUR', 'Евро')"_s);
        exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, name) values "
             "(10, 'ONE', 'LEGL', 'ООО Один'), (20, 'TWO', 'LEGL', 'ООО Два')"_s);
        exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code) values (1, 10, '02', 'O-1'), (2, 20, '02', 'A-1'), "
             "(3, 20, '03', 'A-2')"_s);
        // Complete apart from nothing the row check asks for, so tests can blank a single field
        // and expect a single extra message.
        exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, proper_cod, "
             "bank_name, bank_city, bank_bic, bank_corr, pay_accoun, inn, pay_name) values "
             "(100, 20, 'R', 'R1', 'Банк', 'Москва', '044525225', '30101810400000000225', "
             "'40702810500000001234', '7707083893', 'ООО Два')"_s);
        // No bank name, INN or payment account: the rouble check would complain about this row,
        // the currency check does not.
        exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, proper_cod, "
             "currency_c, ow_acc, ow_swift, ow_b_swift) values "
             "(101, 20, 'C', 'C1', 'USD', 'DE89370400440532013000', 'SABRRUMM', 'DEUTDEFF')"_s);
        exec(u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
             "account_code) values (500, 100, '02', 'A-1')"_s);
        // Both counters start well above the fixture's ids 100, 101 and 500, so rows added through
        // the forms do not collide with them.
        exec(u"insert into s_counters (counter_id, counter_value, system) values "
             "('bank_prop_id', 1000, 'Y'), ('bank_prop_acc_id', 2000, 'Y')"_s);
        m_owners = std::make_unique<TDBOwnerList>();
        m_scope = std::make_unique<TOwnerDirectoryScope>(*m_owners);
    }
    // The scope was built on the directory object, so it goes first. This also runs after a
    // skipped SetUp, when both pointers are null and the resets do nothing.
    void TearDown() override
    {
        m_scope.reset();
        m_owners.reset();
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }
    TDataSet &props() const { return m_owners->GetDataSet(TDBOwnerList::dsBankProps); }
    TDataSet &links() const { return m_owners->GetDataSet(TDBOwnerList::dsBankPropAccounts); }
    // Makes the requisites row current, and with it the links that links() and linked() work on. A
    // failed assertion leaves only this helper; the calling test goes on.
    void toProp(const QString &owner, int id)
    {
        ASSERT_TRUE(m_owners->FindOwner(owner));
        ASSERT_TRUE(props().Locate(u"bank_prop_id"_s, id));
    }
    // The current requisites' links as "type:code".
    QStringList linked() const
    {
        // Rows are read by number, with no cursor calls, so the helper can be used in the middle
        // of an edit in an open dialog.
        QStringList result;
        for (int row = 0; row < links().RecordCount(); ++row)
            result << links().RowValue(row, links().FieldByName(u"account_type"_s).Index())
                              .toString() +
                          u':' +
                          links().RowValue(row, links().FieldByName(u"account_code"_s).Index())
                              .toString();
        return result;
    }
    // Reads the shared checker, so it has to be called while a check is open, before EndCheck.
    static QStringList resultTexts()
    {
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        return texts;
    }
    // The texts of a check run of the owner's requisites, as the owner's list runs it.
    QStringList checkList(bool innRequired = true)
    {
        // A new list for each run, so an InnRequired value set for one run cannot carry over to
        // the next. The flag has to be set before CheckData, which uses it.
        TfrmBankPropList list;
        list.SetupForOwnerDirectory(*m_owners);
        list.InnRequired = innRequired;
        SyntaxChecker().BeginCheck(nullptr);
        list.CheckData();
        const QStringList texts = resultTexts();
        SyntaxChecker().EndCheck();
        return texts;
    }
    // Changes the current row and posts at once, so the row must be positioned beforehand. An
    // empty QVariant clears the field to null.
    void setField(TDataSet &dataSet, const QString &field, const QVariant &value)
    {
        dataSet.Edit();
        dataSet.FieldByName(field).SetValue(value);
        dataSet.Post();
    }

    // Declared before the scope that refers to it, so the scope is destroyed first even without
    // TearDown.
    std::unique_ptr<TDBOwnerList> m_owners;
    std::unique_ptr<TOwnerDirectoryScope> m_scope;
    // Answers the message boxes and records their texts: a queued answer serves one question, the
    // default answer serves those with nothing queued.
    test::ScopedScriptedMessages m_messages;
};

TEST_P(BankPropItems, RowChecksOfTheRequisitesList)
{
    ASSERT_TRUE(m_owners->FindOwner(u"TWO"_s));
    // The rouble row is whole and linked; the currency row serves no account. Each row is
    // checked by the editor of its kind (a rouble editor would ask for the bank's name).
    EXPECT_EQ(checkList(), QStringList{kNoLinks});
    // One required field is blanked in each row. The expected order follows the rows: the INN of
    // 100 first, then the currency and the missing link of 101.
    toProp(u"TWO"_s, 101);
    setField(props(), u"currency_c"_s, QVariant());
    toProp(u"TWO"_s, 100);
    setField(props(), u"inn"_s, QVariant());
    const QString noInn = FormatCheckMessage(ErrorMessages().Message(TCheckKind::ckRequired),
                                             {u"ИНН"_s});
    const QString noCurrency = FormatCheckMessage(
        ErrorMessages().Message(TCheckKind::ckRequired), {u"Код валюты"_s});
    EXPECT_EQ(checkList(), (QStringList{noInn, noCurrency, kNoLinks}));
    // The list hands InnRequired to its rouble editors.
    EXPECT_EQ(checkList(false), (QStringList{noCurrency, kNoLinks}));
    // A link to an account the owner does not have, or one another rouble row serves.
    toProp(u"TWO"_s, 100);
    setField(props(), u"inn"_s, u"7707083893"_s);
    ASSERT_TRUE(links().Locate(u"bank_prop_acc_id"_s, 500));
    setField(links(), u"account_code"_s, u"A-9"_s);
    EXPECT_TRUE(checkList().contains(kNotAnAccount));
    // There is no new Locate here: the edit relies on link 500 still being current after the check
    // run.
    setField(links(), u"account_code"_s, u"A-1"_s);
    toProp(u"TWO"_s, 101);
    setField(props(), u"currency_c"_s, u"USD"_s);
    // The link's owner is not set by hand; the new row belongs to requisites 101, which are
    // current. A-1 is now linked to both 100 and 101.
    links().Append();
    links().FieldByName(u"bank_prop_acc_id"_s).SetValue(501);
    links().FieldByName(u"account_type"_s).SetValue(u"02"_s);
    links().FieldByName(u"account_code"_s).SetValue(u"A-1"_s);
    links().Post();
    // Served by rouble and by dollar requisites: each currency once.
    EXPECT_EQ(checkList(), QStringList());
    // Turning row 101 into rouble requisites gives A-1 two rouble rows. Only the presence of the
    // message is tested, because the converted row still lacks an INN and so yields other messages
    // too.
    toProp(u"TWO"_s, 101);
    setField(props(), u"currency_c"_s, QVariant());
    setField(props(), u"bank_prop_type"_s, u"R"_s);
    setField(props(), u"bank_name"_s, u"Второй банк"_s);
    const QStringList twice = checkList();
    EXPECT_TRUE(twice.contains(kLinkedElsewhere)) << twice.join(u'\n').toStdString();
}

TEST_P(BankPropItems, CancelRestoresTheRequisitesAndTheirLinks)
{
    toProp(u"TWO"_s, 100);
    ASSERT_EQ(linked(), QStringList{u"02:A-1"_s});
    TfrmBankPropRurItem editor;
    editor.SetDataSet(&props());
    // Opening existing requisites must not link anything by itself; the flag is for links the
    // editor made on a new row.
    EXPECT_FALSE(editor.AccountAutoLinked());
    test::TShotFolder shots;
    // Registered before Execute, which blocks until the dialog closes. The edits inside are
    // posted, one changed link and one added, so the cancel has to undo saved rows and not just a
    // pending edit.
    test::WhenModalShown([this, &editor, &shots](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"bank_prop_rur_item"_s);
        EXPECT_EQ(editor.frmRubleRequisitions()->edBankName()->text(), u"Банк"_s);
        EXPECT_FALSE(editor.frmRubleRequisitions()->edKPP()->isVisible());
        setField(props(), u"bank_name"_s, u"Другой банк"_s);
        links().Edit();
        links().FieldByName(u"account_code"_s).SetValue(u"A-2"_s);
        links().Post();
        links().Append();
        links().FieldByName(u"bank_prop_acc_id"_s).SetValue(2500);
        links().FieldByName(u"account_type"_s).SetValue(u"03"_s);
        links().FieldByName(u"account_code"_s).SetValue(u"A-2"_s);
        links().Post();
        dialog->reject(); // "Сохранить?" No
    });
    m_messages->SetDefaultAnswer(IDNO);
    EXPECT_FALSE(editor.Execute());
    // The row is located again so that linked() reads the links of 100 wherever the cancel left
    // the cursor.
    toProp(u"TWO"_s, 100);
    EXPECT_EQ(props().FieldByName(u"bank_name"_s).AsString(), u"Банк"_s);
    EXPECT_EQ(linked(), QStringList{u"02:A-1"_s});
}

TEST_P(BankPropItems, TheOwnersOnlyAccountIsLinkedToNewRequisites)
{
    // With one account the choice is unambiguous and a new row gets it, whatever the currency.
    // With two, the user has to choose and the row starts without links.
    const struct
    {
        const char *name;
        QString owner;
        bool currency;
        QStringList linked; // on opening a new row
    } cases[] = {
        {"one account", u"ONE"_s, false, {u"02:O-1"_s}},
        {"one account, currency requisites", u"ONE"_s, true, {u"02:O-1"_s}},
        {"two accounts", u"TWO"_s, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_owners->FindOwner(c.owner));
        const int before = props().RecordCount();
        TfrmBankPropList list;
        list.SetupForOwnerDirectory(*m_owners);
        QStringList seen;
        // The links are captured while the dialog is open, since rejecting it removes the new row
        // together with them.
        test::WhenModalShown([this, &seen](QDialog *dialog) {
            seen = linked();
            dialog->reject();
        });
        m_messages->SetDefaultAnswer(IDNO);
        (c.currency ? list.btAddCurBankProp() : list.btAddRubBankProp())->click();
        EXPECT_EQ(seen, c.linked);
        // Cancelled: the new row and its link are gone.
        EXPECT_EQ(props().RecordCount(), before);
        EXPECT_EQ(m_owners->GetDataSet(TDBOwnerList::dsBankPropAccounts)
                      .FindFirstRecord(u"account_code"_s, u"O-1"_s)
                      .has_value(),
                  false);
    }
    // An account other rouble requisites serve is not linked again.
    ASSERT_TRUE(m_owners->FindOwner(u"ONE"_s));
    TfrmBankPropList list;
    list.SetupForOwnerDirectory(*m_owners);
    test::WhenModalShown([this](QDialog *dialog) {
        auto &editor = *qobject_cast<TfrmBankPropRurItem *>(dialog);
        EXPECT_TRUE(editor.AccountAutoLinked());
        // Fills the new rouble row so that it can be accepted. The edit is left unposted for the
        // dialog to save, and the automatic link to O-1 has to survive.
        props().Edit();
        for (const auto &[field, value] :
             {std::pair{u"bank_name"_s, u"Банк"_s}, {u"bank_city"_s, u"Москва"_s},
              {u"bank_bic"_s, u"044525225"_s}, {u"bank_corr"_s, u"30101810400000000225"_s},
              {u"pay_accoun"_s, u"40702810500000001234"_s}, {u"inn"_s, u"7707083893"_s},
              {u"pay_name"_s, u"ООО Один"_s}})
            props().FieldByName(field).SetValue(value);
        dialog->accept();
    });
    list.btAddRubBankProp()->click();
    EXPECT_EQ(linked(), QStringList{u"02:O-1"_s});
    // The placeholder differs from an empty list, so the last expectation fails if the second
    // dialog never opens.
    QStringList second{u"unset"_s};
    test::WhenModalShown([this, &second](QDialog *dialog) {
        second = linked();
        dialog->reject();
    });
    // O-1 is now served by the saved rouble row. Linking it here as well would give it two
    // requisites in one currency, so the new row must open with no links.
    list.btAddRubBankProp()->click();
    EXPECT_EQ(second, QStringList());
}

TEST_P(BankPropItems, TheCurrencyEditorAsksForTheCurrencyFirst)
{
    toProp(u"TWO"_s, 101);
    setField(props(), u"currency_c"_s, QVariant());
    TfrmBankPropCurItem editor;
    editor.SetDataSet(&props());
    EXPECT_TRUE(editor.IsCurrency());
    test::TShotFolder shots;
    test::WhenModalShown([this, &editor, &shots](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"bank_prop_cur_item"_s);
        // Without a currency it cannot be told which accounts are already served in it, so the
        // button only shows a message and adds no link.
        editor.frmAccountList()->bt_Add()->click();
        EXPECT_EQ(links().RecordCount(), 0);
        ASSERT_FALSE(m_messages->Shown().isEmpty());
        EXPECT_EQ(m_messages->Shown().last(),
                  u"Сначала необходимо указать валюту банковских реквизитов"_s);
        // With a currency the account editor opens, choosing among the owner's accounts.
        setField(props(), u"currency_c"_s, u"EUR"_s);
        // The account editor opens on top of the currency editor, so its callback is registered
        // from inside the outer one, just before the click that opens it.
        test::WhenModalShown([&shots](QDialog *accountDialog) {
            auto &account = *qobject_cast<TfrmBankPropAccountItem *>(accountDialog);
            QStringList types;
            for (int i = 0; i < account.edAccountType()->count(); ++i)
                types << account.edAccountType()->itemText(i);
            EXPECT_EQ(types, (QStringList{u"02 - Номинальный держатель"_s,
                                          u"03 - Доверительный управляющий"_s}));
            account.edAccountType()->setCurrentIndex(1);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
            // is sent by hand. Type "03" then leaves A-2 as the single code on offer.
            Q_EMIT account.edAccountType()->activated(1);
            ASSERT_EQ(account.edAccountCode()->count(), 1);
            EXPECT_EQ(account.edAccountCode()->itemText(0), u"A-2"_s);
            account.edAccountCode()->setCurrentIndex(0);
            Q_EMIT account.edAccountCode()->activated(0);
            shots.SaveWithTitleBar(*accountDialog, u"bank_prop_account_item"_s);
            accountDialog->accept();
        });
        editor.frmAccountList()->bt_Add()->click();
        EXPECT_EQ(linked(), QStringList{u"03:A-2"_s});
        // The account dialog was accepted, yet its link belongs to the outer editor's changes:
        // answering No there has to drop it too.
        dialog->reject();
    });
    m_messages->SetDefaultAnswer(IDNO);
    EXPECT_FALSE(editor.Execute());
    toProp(u"TWO"_s, 101);
    EXPECT_EQ(linked(), QStringList());
}

TEST_P(BankPropItems, AccountChoicesLeaveOutAccountsServedInTheSameCurrency)
{
    // The rouble row 100 serves A-1: a new rouble row offers only A-2, the dollar row both.
    const struct
    {
        const char *name;
        int prop;
        QStringList codes; // offered for type "02"
    } cases[] = {
        {"roubles", 100, {}},
        {"dollars", 101, {u"A-1"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        toProp(u"TWO"_s, c.prop);
        links().Append();
        links().FieldByName(u"bank_prop_acc_id"_s).SetValue(3000);
        // The type is set before the editor is attached, so the code list is already narrowed to
        // type "02" when it is read.
        links().FieldByName(u"account_type"_s).SetValue(u"02"_s);
        TfrmBankPropAccountItem editor;
        editor.SetDataSet(&links());
        QStringList codes;
        for (int i = 0; i < editor.edAccountCode()->count(); ++i)
            codes << editor.edAccountCode()->itemText(i);
        EXPECT_EQ(codes, c.codes);
        // Drops the unposted link, so the next case starts from the fixture's links and can use id
        // 3000 again.
        links().Cancel();
    }
}

TEST_P(BankPropItems, RequisitesOfTheOwnParticipantFromTheDirectory)
{
    // The participant's code also holds a quote, doubled in the SQL below. Participant 71 is the
    // own one; 72 has matching rows that must not show up.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP'01"_s);
    exec(u"insert into trzt_contragents (person_code, trzt_contragent_id) values "
         "('DEP''01', 71), ('OTHER', 72)"_s);
    exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, proper_cod, "
         "bank_name, bank_bic, pay_accoun, currency_c, ow_acc, ow_bn_n1) values "
         "(1, 71, 'DO', 'R', 'OWN-R', 'Банк участника', '044525225', '40702810500000009999', "
         "null, null, null), "
         "(2, 72, 'DO', 'R', 'OTHER-R', 'Чужой банк', '044525225', '40702810500000008888', "
         "null, null, null), "
         "(3, 71, 'DO', 'C', 'OWN-Q', null, null, null, 'U''S', 'ACC-Q', 'Quote Bank'), "
         "(4, 71, 'DO', 'C', 'OWN-USD', null, null, null, 'USD', 'ACC-U', 'Dollar Bank'), "
         "(5, 72, 'DO', 'C', 'OTHER-Q', null, null, null, 'U''S', 'ACC-O', 'Other Bank')"_s);
    // A currency holding a quote is a value like any other.
    toProp(u"TWO"_s, 101);
    setField(props(), u"currency_c"_s, u"U'S"_s);
    TfrmBankPropCurItem currency;
    currency.SetDataSet(&props());
    QStringList listed;
    QString caption;
    test::TShotFolder shots;
    test::WhenModalShown([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        // Of the five rows only OWN-Q fits: OWN-R is a rouble row, OWN-USD has another currency,
        // OTHER-R and OTHER-Q belong to participant 72.
        TSqlDataSet &lookup = currency.ceSelectReqFromDir()->GetLookupDataSet();
        for (lookup.First(); !lookup.Eof(); lookup.Next())
            listed << lookup.FieldByName(u"proper_cod"_s).AsString();
        shots.SaveWithTitleBar(*dialog, u"bank_prop_from_directory"_s);
        // The loop above ends past the last row, so the row to be taken has to be made current
        // again before accepting.
        ASSERT_TRUE(lookup.Locate(u"proper_cod"_s, u"OWN-Q"_s));
        dialog->accept();
    });
    // The frame holds data: the user is asked first.
    m_messages->QueueAnswer(IDYES);
    currency.btPastFromDict()->click();
    EXPECT_EQ(listed, QStringList{u"OWN-Q"_s});
    EXPECT_EQ(caption, u"Участники расчетов. Платежные реквизиты (U'S)"_s);
    EXPECT_TRUE(m_messages->Shown().last().startsWith(u"Данные, введенные вручную"_s));
    EXPECT_EQ(props().FieldByName(u"ow_acc"_s).AsString(), u"ACC-Q"_s);
    // The copied values must not touch the keys: the row keeps id 101 and owner 20 instead of
    // taking id 3 from the source row.
    EXPECT_EQ(props().FieldByName(u"bank_prop_id"_s).AsInteger(), 101);
    EXPECT_EQ(props().FieldByName(u"owner_list_id"_s).AsInteger(), 20);
    EXPECT_TRUE(currency.ceSelectReqFromDir()->text().isEmpty());

    // Rouble requisites: the own participant's rouble rows; No keeps what was typed.
    props().Cancel();
    toProp(u"TWO"_s, 100);
    TfrmBankPropRurItem rouble;
    rouble.SetDataSet(&props());
    m_messages->QueueAnswer(IDNO);
    EXPECT_FALSE(rouble.ChooseFromDictionary(u"OWN-R"_s));
    EXPECT_EQ(props().FieldByName(u"bank_name"_s).AsString(), u"Банк"_s);
    // This code belongs to participant 72, so it is turned down even though such a row exists. No
    // answer is queued for the call.
    EXPECT_FALSE(rouble.ChooseFromDictionary(u"OTHER-R"_s));
    m_messages->QueueAnswer(IDYES);
    EXPECT_TRUE(rouble.ChooseFromDictionary(u"OWN-R"_s));
    EXPECT_EQ(props().FieldByName(u"bank_name"_s).AsString(), u"Банк участника"_s);
    EXPECT_EQ(props().FieldByName(u"bank_prop_type"_s).AsString(), u"R"_s);
    // The source row has no INN, and the row's former 7707083893 is cleared: pasting replaces the
    // old requisites and does not merge with them.
    EXPECT_EQ(props().FieldByName(u"inn"_s).AsString(), QString());
    props().Cancel();
}

TEST_P(BankPropItems, TheListAddsEachKindAndDeletesRowsWithTheirLinks)
{
    ASSERT_TRUE(m_owners->FindOwner(u"TWO"_s));
    TfrmBankPropList list;
    list.SetupForOwnerDirectory(*m_owners);
    list.resize(640, 220);
    // The list itself is never shown, so isVisible would be false for every child; isVisibleTo
    // tells whether the button would appear along with the list.
    EXPECT_FALSE(list.bt_Add()->isVisibleTo(&list));
    EXPECT_EQ(list.btAddRubBankProp()->toolTip(), u"Добавить рублевые реквизиты"_s);
    EXPECT_EQ(list.btAddCurBankProp()->toolTip(), u"Добавить валютные реквизиты"_s);
    test::TShotFolder shots;
    shots.Save(list, u"bank_prop_list"_s);
    QString editorClass;
    test::WhenModalShown([&editorClass](QDialog *dialog) {
        // The class name tells which editor the button opened; Qt's meta-object includes the
        // namespace in it.
        editorClass = QString::fromLatin1(dialog->metaObject()->className());
        dialog->reject();
    });
    m_messages->SetDefaultAnswer(IDNO);
    list.btAddCurBankProp()->click();
    EXPECT_EQ(editorClass, u"tarn::TfrmBankPropCurItem"_s);
    // A read-only list adds nothing: both buttons follow the hidden one.
    list.SetReadOnly(true);
    EXPECT_FALSE(list.btAddRubBankProp()->isEnabled());
    EXPECT_FALSE(list.btAddCurBankProp()->isEnabled());
    list.SetReadOnly(false);
    EXPECT_TRUE(list.btAddRubBankProp()->isEnabled());
    // Deleting the rouble row takes its link.
    toProp(u"TWO"_s, 100);
    // The queued Yes confirms the deletion and takes precedence over the default No set earlier in
    // this test.
    m_messages->QueueAnswer(IDYES);
    list.bt_Del()->click();
    // The list works on the fixture's own datasets, so the deletion can be checked here directly,
    // for the row and for link 500.
    EXPECT_FALSE(props().Locate(u"bank_prop_id"_s, 100));
    EXPECT_FALSE(links().FindFirstRecord(u"bank_prop_acc_id"_s, 500).has_value());
}

// Each test runs once per database kind, with the kind's name in the test name.
INSTANTIATE_TEST_SUITE_P(BothKinds, BankPropItems,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
