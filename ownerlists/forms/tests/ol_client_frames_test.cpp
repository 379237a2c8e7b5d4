// A client's account and bank frames and the client dialog over an owner list's model.

#include <ownerlists/forms/ol_anketa.h>
#include <ownerlists/forms/ol_client_frames.h>
#include <ownerlists/forms/ol_tax_exempt.h>

#include <directories/bank/bank_requisites_frames.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The client dialog as the editor's dialogs derive it.
class TClientDialog final : public TfrmO62BaseClientDialog
{
public:
    // FormCreate runs in the constructor, so a test can call Bind on a dialog it has just
    // declared.
    TClientDialog() { FormCreate(); }
};

// Owner list 500: an individual "IVANOV" on a trust account ("02") whose income goes through
// the depository ("Y"), with one tax exemption and rouble requisites of its payer in its row.
class ClientFrames : public test::OnBothDatabasesWithDataModule
{
protected:
    // The rows go in before TDBOrder62 is constructed. A test that inserts more rows for the model
    // later builds a new one, as the notice rules test does.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp leaves only that function. Without this return the inserts
        // would still run for a skipped test.
        if (IsSkipped())
            return;
        exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD')"_s);
        // The owner's inn (770000000001) and the payer's pay_inn (7700000002) differ on purpose,
        // so a frame reading the wrong column is caught. Digits 6 to 8 of the payer's account are
        // 810, so the account itself starts out valid for roubles.
        exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_code, shareholder_category, individual_or_entity, tax_status_code, "
             "name, short_name, nationality, account_type, account_code, object_name, "
             "payment_from_nominee, tax_narrative, authorization_info, inn, pay_inn, pay_name, "
             "bank_name, bank_city, ruic, bank_corr_code, pay_account_code, pay_add_info) values "
             "(11, 1, 'IVANOV', 'IVANOV', 'ADD', 'INDV', '1', 'Иванов Иван Иванович', "
             "'Иванов И.И.', 'RU', '02', 'A-11', 'Фонд', 'Y', 'Льгота по справке', 'Доверенность "
             "№ 5', '770000000001', '7700000002', 'ООО Плательщик', 'Банк', 'Москва', "
             "'044525225', '30101810400000000225', '40702810900000000001', 'назначение')"_s);
        exec(u"insert into ol_tax_exempts (ol_tax_exempt_id, ol_shareholder_id, "
             "tax_document_type_code, narrative, comment) values (1, 11, 'T1', '', 'до 2025')"_s);
        // The ACCT rows turn the type code "02" into the name that the account frame is expected
        // to show.
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('TAXD', 'T1', 'T1', 'Справка о резидентстве', 'Y', 1, 'Y'), "
             "('ACCT', '01', '01', 'Счет владельца', 'Y', 1, 'Y'), "
             "('ACCT', '02', '02', 'Счет доверительного управляющего', 'Y', 2, 'Y')"_s);
        // The fixture owns the model, while SetOpenOrder62Model receives a plain pointer to it.
        m_model = std::make_unique<TDBOrder62>(500);
        SetOpenOrder62Model(m_model.get());
    }

    void TearDown() override
    {
        // The global pointer is cleared before the model is destroyed, so it does not outlive what
        // it points to.
        SetOpenOrder62Model(nullptr);
        m_model.reset();
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // The reference belongs to the current model. One kept across a rebuild of m_model would
    // dangle, so tests call this again instead of storing it.
    TDataSet &shareholders() const { return m_model->GetDataSet(TDBOrder62::dsShareholders); }

    // The run's errors: text and page.
    template <class TCheck> static QList<std::pair<QString, int>> errorsOf(TCheck check)
    {
        // BeginCheck opens a run on the shared checker, the callable adds its findings there, and
        // only those of level lvError are collected. A warning therefore does not show up in the
        // result.
        SyntaxChecker().BeginCheck(nullptr);
        check();
        QList<std::pair<QString, int>> errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            if (SyntaxChecker().Results().GetItem(i).Level == lvError)
                errors.append({SyntaxChecker().Results().GetItem(i).Text,
                               SyntaxChecker().Results().GetItem(i).PageIndex});
        // Texts and pages have been copied by now, so the returned list does not depend on the run
        // staying open.
        SyntaxChecker().EndCheck();
        return errors;
    }

    std::unique_ptr<TDBOrder62> m_model;
    test::TShotFolder m_shots;
};

// Two tests look for this text: with page -1 when the frame is checked by itself, and with page 1
// when the dialog checks it.
const QString kIndividualAccountError =
    u"У физ.лица тип счета может быть равен только 01 (счет владельца)"_s;

// The income choice has two controls over one field: an edit for viewing and a combo box for
// editing. The test starts in view mode, switches, writes through the combo box and then runs the
// checks.
TEST_P(ClientFrames, TheAccountShowsAndWritesTheIncomeChoiceAndChecksAnIndividualsType)
{
    TfrmOlAccount account;
    account.SetIndexList(&m_model->IndexList());
    account.Bind(&shareholders(), &m_model->GetDataSet(TDBOrder62::dsTaxExempts));
    EXPECT_EQ(account.edPaymentFromNominee()->text(), u"Да"_s);
    // The frame has not been shown yet, so isVisible() would be false for both controls.
    // isVisibleTo() tells what would appear once the frame is shown.
    EXPECT_TRUE(account.edPaymentFromNominee()->isVisibleTo(&account));
    EXPECT_FALSE(account.cbPaymentFromNominee()->isVisibleTo(&account));
    EXPECT_TRUE(account.frmTaxExempt()->ViewOnly());
    // The row stores the code "02"; the name comes from the ACCT dictionary row inserted in SetUp.
    EXPECT_EQ(account.edAccountType()->NameText(), u"Счет доверительного управляющего"_s);
    EXPECT_EQ(account.findChild<QLineEdit *>(u"edTaxNarrative"_s)->maxLength(), 254);

    account.SetViewMode(false);
    EXPECT_TRUE(account.cbPaymentFromNominee()->isVisibleTo(&account));
    EXPECT_EQ(account.cbPaymentFromNominee()->currentText(), u"Да"_s);
    // Qt emits activated when the user picks an item and not for setCurrentIndex, so the signal is
    // emitted by hand. Index 1 must write "N".
    Q_EMIT account.cbPaymentFromNominee()->activated(1);
    EXPECT_EQ(shareholders().FieldByName(u"payment_from_nominee"_s).AsString(), u"N"_s);
    // Choosing an item posts the row at once; a dataset left in edit state would mean that the
    // change is still pending.
    EXPECT_EQ(shareholders().State(), TDataSetState::Browse) << "posted";
    EXPECT_EQ(account.edPaymentFromNominee()->text(), u"Нет"_s);

    // An individual's account must be the owner's own, while a list is open.
    struct Case
    {
        const char16_t *type;
        bool listOpen;
        bool error;
    };
    // "02" is an error for this individual and "01" is not. The third case repeats "02" with no
    // open model and must pass, which shows that the rule depends on the open list as well as on
    // the row.
    static constexpr Case cases[] = {{u"02", true, true}, {u"01", true, false}, {u"02", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.type).toStdString() + (c.listOpen ? " open" : " none"));
        shareholders().Edit();
        shareholders().FieldByName(u"account_type"_s).SetValue(QString::fromUtf16(c.type));
        shareholders().Post();
        // Only the global pointer is taken away. The model itself stays alive, so the frame's
        // datasets remain valid.
        SetOpenOrder62Model(c.listOpen ? m_model.get() : nullptr);
        const auto errors = errorsOf([&account] { account.CheckData(); });
        // The page is -1 because the frame stands alone here, outside the dialog's pages.
        EXPECT_EQ(errors.contains({kIndividualAccountError, -1}), c.error);
    }
    // The last case left no open model, so it is set again for the rest of the test.
    SetOpenOrder62Model(m_model.get());

    // The format's rule of the income choice, bound to no field of the frame, goes to the
    // control that shows the choice.
    TCheckCollection rules;
    rules.AddCheck(u"payment_from_nominee"_s, u"Перечисление дохода"_s, TCheckKind::ckRequired);
    account.AssignChecks(rules, false);
    shareholders().Edit();
    // Clear makes the field null, which is what a required rule must report.
    shareholders().FieldByName(u"payment_from_nominee"_s).Clear();
    shareholders().Post();
    // The run is written out instead of using errorsOf, because the finding's control is needed
    // and errorsOf returns just text and page.
    SyntaxChecker().BeginCheck(nullptr);
    account.CheckData();
    QWidget *control = nullptr;
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        if (SyntaxChecker().Results().GetItem(i).Text.contains(u"Перечисление дохода"_s))
            control = SyntaxChecker().Results().GetItem(i).Control;
    SyntaxChecker().EndCheck();
    // If no finding names the field, control is still null and this comparison fails as well.
    EXPECT_EQ(control, account.cbPaymentFromNominee());

    account.resize(640, 330);
    account.show();
    m_shots.Save(account, u"ol_account"_s);
}

// One bank frame is bound twice, first for roubles and then for currency, so the test also covers
// what the first binding leaves behind.
TEST_P(ClientFrames, TheBankShowsTheRequisitesOfTheListsKind)
{
    TfrmOlBank bank;
    bank.Bind(&shareholders(), &m_model->GetDataSet(TDBOrder62::dsBankProps),
              TBankPropType::Rouble);
    EXPECT_EQ(bank.Requisites(), bank.frmRuble());
    EXPECT_TRUE(bank.frmRuble()->isVisibleTo(&bank));
    EXPECT_FALSE(bank.frmCurrency()->isVisibleTo(&bank));
    EXPECT_EQ(bank.edAuthorizationInfo()->text(), u"Доверенность № 5"_s);
    EXPECT_EQ(bank.edAuthorizationInfo()->maxLength(), 70);
    // The payer's requisites of the shareholder's own row, its payer's INN not the owner's.
    EXPECT_EQ(bank.frmRuble()->edBankBIC()->text(), u"044525225"_s);
    EXPECT_EQ(bank.frmRuble()->edBankCorr()->text(), u"30101810400000000225"_s);
    EXPECT_EQ(bank.frmRuble()->edPayAccoun()->text(), u"40702810900000000001"_s);
    // This is pay_inn; the owner's own inn in the same row is 770000000001.
    EXPECT_EQ(bank.frmRuble()->edINN()->text(), u"7700000002"_s);
    EXPECT_EQ(bank.frmRuble()->edAddition()->text(), u"назначение"_s);
    EXPECT_FALSE(bank.frmRuble()->edKPP()->isVisibleTo(&bank));
    EXPECT_FALSE(bank.frmRuble()->IsBlockEmpty());
    // A payer's account without the rouble code is the rouble frame's error.
    shareholders().Edit();
    // In 40702840900000000001 digits 6, 7 and 8 are 8, 4 and 0, so the expected 810 is missing.
    shareholders().FieldByName(u"pay_account_code"_s).SetValue(u"40702840900000000001"_s);
    shareholders().Post();
    // It starts as true, so the false expected below can only come from CheckData.
    bool passed = true;
    const auto errors = errorsOf([&bank, &passed] { passed = bank.CheckData(); });
    EXPECT_FALSE(passed);
    EXPECT_TRUE(errors.contains({u"В 6,7,8 разрядах счета 40702840900000000001 для рублевых "
                                 "счетов должен быть код 810"_s,
                                 -1}));
    // The frame is sized and shown before positions are compared, because Qt applies the layout's
    // geometry when the widget is shown.
    bank.resize(640, 330);
    bank.show();
    m_shots.Save(bank, u"ol_bank_rouble"_s);
    // The authorization row lines up with the requisites' column of labels and of edits.
    for (const auto *edit : {bank.frmRuble()->edBankName(), bank.frmRuble()->edAddition()}) {
        // The edits sit in a nested frame with an origin of its own, so both rectangles are mapped
        // to the bank frame before their sides are compared.
        const QRect box(edit->mapTo(&bank, QPoint(0, 0)), edit->size());
        const QRect authorization(bank.edAuthorizationInfo()->mapTo(&bank, QPoint(0, 0)),
                                  bank.edAuthorizationInfo()->size());
        EXPECT_EQ(authorization.left(), box.left()) << edit->objectName().toStdString();
        EXPECT_EQ(authorization.right(), box.right()) << edit->objectName().toStdString();
    }

    // Binding again with the other kind must swap the visible frame, change what Requisites()
    // returns and release the row held by the rouble frame.
    bank.Bind(&shareholders(), &m_model->GetDataSet(TDBOrder62::dsBankProps),
              TBankPropType::Currency);
    EXPECT_EQ(bank.Requisites(), bank.frmCurrency());
    EXPECT_TRUE(bank.frmCurrency()->isVisibleTo(&bank));
    EXPECT_FALSE(bank.frmRuble()->isVisibleTo(&bank));
    EXPECT_EQ(bank.frmRuble()->edBankBIC()->text(), QString()) << "the hidden frame keeps no row";
    m_shots.Save(bank, u"ol_bank_currency"_s);
}

// Page positions matter here, since a finding carries the index of its page: 0 for the
// questionnaire, 1 for the account and 2 for the bank.
TEST_P(ClientFrames, TheDialogBindsItsPagesAndPointsAFramesErrorsAtItsPage)
{
    TClientDialog dialog;
    dialog.Bind(m_model.get(), false);
    EXPECT_EQ(dialog.windowTitle(), u"Включение клинета в список"_s);
    ASSERT_EQ(dialog.pcMain()->count(), 3);
    EXPECT_EQ(dialog.pcMain()->tabText(0), u"Анкетные данные"_s);
    EXPECT_EQ(dialog.pcMain()->tabText(1), u"Счет / Налоговые льготы"_s);
    EXPECT_EQ(dialog.pcMain()->tabText(2), u"Банковские реквизиты"_s);
    EXPECT_EQ(dialog.frmAccount()->edPaymentFromNominee()->text(), u"Да"_s);
    EXPECT_EQ(dialog.frmBank()->frmRuble()->edBankBIC()->text(), u"044525225"_s);
    // The pages after the first are read-only.
    EXPECT_TRUE(dialog.frmAccount()->findChild<QLineEdit *>(u"edTaxNarrative"_s)->isReadOnly());
    EXPECT_TRUE(dialog.frmBank()->edAuthorizationInfo()->isReadOnly());

    // The fixture's row is still an individual on a "02" account, so the account frame fails
    // without any change to the data.
    const auto errors =
        errorsOf([&dialog] { EXPECT_FALSE(dialog.CheckFrame(dialog.frmAccount())); });
    // This is the finding that the frame alone reports with page -1; checked through the dialog it
    // carries page 1.
    EXPECT_TRUE(errors.contains({kIndividualAccountError, 1}));

    dialog.resize(820, 640);
    for (int page = 0; page < 3; ++page) {
        dialog.ShowPage(page);
        EXPECT_EQ(dialog.pcMain()->currentIndex(), page);
        dialog.show();
        m_shots.SaveWithTitleBar(dialog, u"ol_client_dialog_%1"_s.arg(page));
    }
    // There is no page 7. The loop ended on page 2, and the dialog must still be there afterwards.
    dialog.ShowPage(7);
    EXPECT_EQ(dialog.pcMain()->currentIndex(), 2);
    dialog.hide();
}

// The list's corporate action has a notice whose format rules reach every frame of the dialog:
// the questionnaire, the individual's frame (the legal entity's hidden), the account, the
// issuer's extra data and the active bank requisites.
TEST_P(ClientFrames, TheDialogGivesItsFramesTheNoticesFormatRules)
{
    // These rows form a chain: list 500 belongs to action 7, notice 800 belongs to the same
    // action, and each notice field leads through its xml_path to a column of ol_shareholders.
    exec(u"insert into ol_corp_actions (corp_action_id, doc_id) values (7, 700)"_s);
    exec(u"insert into ol_advice (doc_id, corp_action_id, report_id, corp_add_t, transf_pro) "
         "values (800, 7, 1, '2', 'N')"_s);
    exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function) values "
         "(500, 7, 'NEWM')"_s);
    exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
         "('Owner/INN', 'inn', 'ol_shareholders'), ('Owner/AddInfo', 'add_info', "
         "'ol_shareholders'), ('Owner/Tax', 'tax_narrative', 'ol_shareholders'), "
         "('Owner/PayInn', 'pay_inn', 'ol_shareholders'), "
         "('Owner/PayType', 'tm_pay_type', 'ol_shareholders')"_s);
    // The client is a resident individual, and the expected kinds follow the pers_res column: 'M'
    // gives required, 'N' must be empty and 'D' recommended. The other three columns hold 'O'
    // throughout, so rules taken from one of them would not match.
    exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
         "jury_res, pers_res, jury_nres, pers_nres) values "
         "(1, 800, 'Owner/INN', 'ИНН', 'O', 'M', 'O', 'O'), "
         "(2, 800, 'Owner/AddInfo', 'Доп. информация', 'O', 'N', 'O', 'O'), "
         "(3, 800, 'Owner/Tax', 'Льготы', 'O', 'M', 'O', 'O'), "
         "(4, 800, 'Owner/PayInn', 'ИНН плательщика', 'O', 'D', 'O', 'O'), "
         "(5, 800, 'Owner/PayType', 'Способ выплаты', 'O', 'M', 'O', 'O')"_s);
    // The old model was built before these rows existed. It is withdrawn from global use first,
    // then replaced, and the new one is registered.
    SetOpenOrder62Model(nullptr);
    m_model = std::make_unique<TDBOrder62>(500);
    SetOpenOrder62Model(m_model.get());

    TClientDialog dialog;
    dialog.Bind(m_model.get(), false);
    struct Case
    {
        const char *frame;
        TFrameBaseTypeF *owner;
        QString field;
        TCheckKind kind;
    };
    // The questionnaire hands out its two nested frames, so the test can look at the individual's
    // rules and at which of the two is visible.
    const TOrder62CheckFrames questionnaire = dialog.frmAnketa()->CheckFrames();
    const Case cases[] = {
        {"individual", questionnaire.Individual, u"inn"_s, TCheckKind::ckRequired},
        {"questionnaire", dialog.frmAnketa(), u"add_info"_s, TCheckKind::ckMustBeEmpty},
        {"account", dialog.frmAccount(), u"tax_narrative"_s, TCheckKind::ckRequired},
        {"requisites", dialog.frmBank()->Requisites(), u"pay_inn"_s, TCheckKind::ckRecommended},
        {"extra data", dialog.frmAddInfo(), u"tm_pay_type"_s, TCheckKind::ckRequired},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        // A frame that was not created must stop the test here, before the next line dereferences
        // it.
        ASSERT_NE(c.owner, nullptr);
        // This looks at the rules assigned to the frame; no check is run and the row's values do
        // not matter.
        EXPECT_TRUE(c.owner->GetChecks().HasCheck(c.field, c.kind));
    }
    EXPECT_FALSE(questionnaire.Legal->isVisibleTo(dialog.frmAnketa()));
    EXPECT_TRUE(questionnaire.Individual->isVisibleTo(dialog.frmAnketa()));
    // The rules do not undo the read-only later pages.
    EXPECT_TRUE(dialog.frmAccount()->findChild<QLineEdit *>(u"edTaxNarrative"_s)->isReadOnly());
}

// Each test above runs once per database kind, so the SQL in the fixture has to be valid for both.
INSTANTIATE_TEST_SUITE_P(Databases, ClientFrames,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
