// The bank requisites frame of an agreement's side: the requisites as text, the participant's
// directory entries offered and taken, and the requisites saved into the directory.

#include <transit/trzt_bank_props_frame.h>
#include <transit/trzt_side_rows.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The frame is driven directly, with no agreement page around it. What matters in the seeded
// directory is the number of entries per participant: 11 has one and 12 has two, which decides
// whether the frame takes an entry by itself.
class TrztBankPropsTest : public test::DocStoreTest
{
protected:
    // The catalog has to be chosen in the constructor, because the framework runs it before SetUp,
    // where the base prepares its data.
    TrztBankPropsTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // Messages are scripted from here on, so a click on the directory button is answered from
        // the queue and no message box waits for a user.
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        // The ids 11 and 12 are the keys that bank_props refers to, while the frame is given the
        // person codes.
        Exec(u"insert into trzt_contragents (trzt_contragent_id, person_code, inn, "
             "contragent_type) values (11, 'DEP000000002', '7700000002', 'D'), "
             "(12, 'DEP000000003', '7700000003', 'D')"_s);
        AddDirectoryEntry(100, 11, u"MAIN"_s, u"ООО Продавец"_s);
        AddDirectoryEntry(101, 12, u"FIRST"_s, u"Гарант один"_s);
        AddDirectoryEntry(102, 12, u"SECOND"_s, u"Гарант два"_s);
    }
    void TearDown() override
    {
        // The scripted messages go before the base is torn down, in the reverse of the order of
        // set-up.
        m_messages.reset();
        DocStoreTest::TearDown();
    }
    // personId is a trzt_contragent_id, not a person code. The other requisites are the same in
    // each entry, so entries differ by key, owner, code and payment name. The column person_code
    // is left unset, which lets a test tell an entry written by the frame from a seeded one.
    void AddDirectoryEntry(int id, int personId, const QString &code, const QString &payName)
    {
        Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
             "proper_cod, pay_name, inn, bank_bic, bank_name, bank_city, pay_accoun, bank_corr) "
             "values (:id, :p, 'DO', 'R', :c, :n, '7700000002', '044525225', 'Сбербанк', "
             "'Москва', '40702810000000000001', '30101810400000000225')"_s,
             {{u"id"_s, id}, {u"p"_s, personId}, {u"c"_s, code}, {u"n"_s, payName}});
    }
    static QString Memo(const TTrzt_BankPropsF &frame)
    {
        // The helpers find the controls by object name, so the tests compare what the user would
        // read and not the row behind it.
        return frame.findChild<QPlainTextEdit *>(u"mmBankProps"_s)->toPlainText();
    }
    static QString State(const TTrzt_BankPropsF &frame)
    {
        return frame.findChild<QLabel *>(u"lbRekvState"_s)->text();
    }
    static QString Code(const TTrzt_BankPropsF &frame)
    {
        return frame.findChild<TDBCodeEdit *>(u"edBankProps"_s)->text();
    }
    // The next modal dialog (the code asked with InputQueryEx) gets text and is accepted.
    static void AnswerCode(const QString &text)
    {
        // A zero timer fires once an event loop runs, and here that is the dialog's own loop. The
        // call must therefore come before the click that opens the dialog, since the click does
        // not return until the dialog is closed.
        QTimer::singleShot(0, qApp, [text] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // If no modal dialog is up when the timer fires, the lambda ends here with a failure.
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>()->setText(text);
            dialog->accept();
        });
    }

    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
};

TEST_P(TrztBankPropsTest, RequisitesShowAsNumberedLinesOfTheirKind)
{
    // Document 5 gets a rouble row for the seller and a currency row for the buyer, each in its
    // own table. No rouble row exists for the buyer, which the last case below makes use of.
    Exec(u"insert into trzt_agr_r_prop (tranzit_doc_id, seller_or_buyer, proper_cod, pay_name, "
         "inn, bank_bic, bank_name, bank_city, pay_accoun, bank_corr) values (5, 'S', 'MAIN', "
         "'ООО Продавец', '7700000002', '044525225', 'Сбербанк', 'Москва', "
         "'40702810000000000001', '30101810400000000225')"_s);
    // The owner's name is split over two columns. The first ends in a space, and joining them
    // gives "Buyer Ltd" in the text.
    Exec(u"insert into trzt_agr_c_prop (tranzit_doc_id, seller_or_buyer, proper_cod, ow_acc_n1, "
         "ow_acc_n2, ow_addr1, owner_inn, ow_swift, ow_acc, ow_bn_n1, ow_b_swift, md_bn_n1, "
         "md_b_swift) values (5, 'B', 'USD1', 'Buyer ', 'Ltd', 'London', '9909000001', "
         "'BUYRGB2L', 'GB0001', 'Bank', 'BANKGB2L', 'Middle', 'MIDLUS33')"_s);
    struct Case
    {
        TBankPropType Kind;
        TAgrSide Side;
        const char16_t *Number;
        const char16_t *Shown;
    };
    // The number passed in becomes the prefix of each line, so 8.1 gives 8.1.1 to 8.1.7. Short
    // items can share a line, as 8.1.2 and 8.1.3 do. An empty column keeps its number and label,
    // as in 14.1.7, so the numbering does not shift. A side with no row at all gets one sentence
    // instead of a list of empty lines.
    const Case cases[] = {
        {TBankPropType::Rouble, TAgrSide::asSeller, u"8.1",
         u"8.1.1 Полное наименование: ООО Продавец\n"
         u"8.1.2 ИНН Продавца: 7700000002 8.1.3 БИК банка: 044525225\n"
         u"8.1.4 Расчетный банк: Сбербанк\n8.1.5 Адрес Банка: Москва\n"
         u"8.1.6 Номер счета Продавца: 40702810000000000001\n"
         u"8.1.7 Корсчет банка: 30101810400000000225"},
        {TBankPropType::Currency, TAgrSide::asBuyer, u"14.1",
         u"14.1.1 Полное наименование: Buyer Ltd\n14.1.2 Адрес: London\n"
         u"14.1.3 ИНН Покупателя: 9909000001 14.1.4 BIC Покупателя: BUYRGB2L\n"
         u"14.1.5 Номер счета: GB0001\n14.1.6 Расчетный банк: Bank\n14.1.7 Адрес банка: \n"
         u"14.1.8 BIC банка: BANKGB2L\n14.1.9 БИК банка: \n"
         u"14.1.10 Номер счета банка в банке-посреднике: \n14.1.11 Банк-посредник: Middle\n"
         u"14.1.12 Адрес банка-посредника: \n14.1.13 BIC банка-посредника: MIDLUS33\n"
         u"14.1.14 БИК банка-посредника: "},
        {TBankPropType::Rouble, TAgrSide::asBuyer, u"9.1", u"Реквизиты не указаны"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Number).toStdString());
        // A new frame per case keeps the requisites of one side out of the next.
        TTrzt_BankPropsF frame;
        frame.Setup(5, c.Kind, QString(), true, QString::fromUtf16(c.Number), c.Side);
        EXPECT_EQ(Memo(frame), QString::fromUtf16(c.Shown));
    }
}

// Document 7 starts with no stored requisites, so whatever the frame shows has come from the
// directory.
TEST_P(TrztBankPropsTest, TheOnlyDirectoryEntryIsTakenAtOnce)
{
    {
        TTrzt_BankPropsF frame;
        frame.Setup(7, TBankPropType::Rouble, QString(), false, u"8.1"_s, TAgrSide::asSeller);
        frame.SetPerson(u"DEP000000002"_s, QString());
        // The person code has been resolved to the participant's key, by which the directory
        // entries are found.
        EXPECT_EQ(frame.ParticipantId(), 11);
        EXPECT_EQ(Code(frame), u"MAIN"_s);
        EXPECT_TRUE(frame.MatchesDirectory());
        EXPECT_TRUE(Memo(frame).startsWith(u"8.1.1 Полное наименование: ООО Продавец\n"_s));
        EXPECT_EQ(State(frame), u"Реквизиты по коду DEP000000002"_s);
        // The entry was filled in by the frame and not by the user, yet it counts as a change
        // because the document does not have it stored.
        EXPECT_TRUE(frame.IsModified());
        frame.resize(720, 260);
        frame.show();
        // Pending layout and paint events are handled first, so that the picture has content.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().Save(frame, u"trzt_bank_props"_s)));
        // Saving takes two calls in this order. The modified flag is checked after the second one.
        frame.Save();
        frame.SaveCommitted();
        EXPECT_FALSE(frame.IsModified());
    }
    // The entry was copied into the document's own row under its number and side letter, so the
    // agreement has requisites of its own apart from the directory's.
    EXPECT_EQ(Value(u"select proper_cod || '|' || pay_name || '|' || bank_corr from "
                    "trzt_agr_r_prop where tranzit_doc_id = 7 and seller_or_buyer = 'S'"_s),
              QVariant(u"MAIN|ООО Продавец|30101810400000000225"_s));

    // Two entries: the choice is the user's.
    TTrzt_BankPropsF guarantor;
    // The same document is used with another side, so the seller's row saved above does not appear
    // here.
    guarantor.Setup(7, TBankPropType::Rouble, QString(), false, u"10.1"_s,
                    TAgrSide::asSellerGuarantor);
    guarantor.SetPerson(u"DEP000000003"_s, QString());
    // FIRST and SECOND are both possible, so the code stays empty and the text says that no
    // requisites are given.
    EXPECT_EQ(Code(guarantor), QString());
    EXPECT_EQ(Memo(guarantor), u"Реквизиты не указаны"_s);
}

// One frame goes through a row equal to the directory, a changed row under the same code, a new
// code and an empty code. The steps build on each other: the row counts expected later include
// what the earlier ones wrote.
TEST_P(TrztBankPropsTest, SavingIntoTheDirectoryKeepsAStoredEntrysKey)
{
    TTrzt_BankPropsF frame;
    frame.Setup(7, TBankPropType::Rouble, QString(), false, u"8.1"_s, TAgrSide::asSeller);
    // MAIN is the participant's single entry and is taken here, which makes the row equal to the
    // directory for the first click.
    frame.SetPerson(u"DEP000000002"_s, QString());
    // The same requisites are refused.
    frame.btnToDirectoryClick();
    // The refusal needs no queued answer: it comes before any question about saving.
    EXPECT_EQ((*m_messages)->Shown().last(), u"Такие реквизиты уже есть в справочнике!"_s);

    // A changed row no longer matches the participant's entry.
    frame.Rows().FieldByName(u"pay_name"_s).SetValue(u"ООО Продавец и партнеры"_s);
    // Going to another participant and back makes the frame compare its row with the directory
    // again. DEP000000003 has two entries, so nothing is taken on the way and the changed name
    // survives.
    frame.SetPerson(u"DEP000000003"_s, QString());
    frame.SetPerson(u"DEP000000002"_s, QString());
    EXPECT_FALSE(frame.MatchesDirectory());
    EXPECT_EQ(State(frame), u"Реквизиты не совпадают со справочником "_s);

    (*m_messages)->QueueAnswer(IDYES);
    // Two replies are prepared before the click: the IDYES above for the message, and this one for
    // the dialog that asks for the code.
    AnswerCode(u"MAIN"_s);
    frame.btnToDirectoryClick();
    // The count stays at one, so the existing entry was updated. The next check finds the new name
    // under the old key 100.
    EXPECT_EQ(Value(u"select count(*) from bank_props where person_id = 11"_s).toInt(), 1);
    EXPECT_EQ(Value(u"select pay_name from bank_props where bank_prop_id = 100"_s),
              QVariant(u"ООО Продавец и партнеры"_s));

    (*m_messages)->QueueAnswer(IDYES);
    // A code the participant does not have yet leads to a second entry, and the one stored under
    // MAIN stays.
    AnswerCode(u"OTHER"_s);
    frame.btnToDirectoryClick();
    // The person code is filled in here, unlike in the seeded entries, so the frame writes it
    // itself together with the person type and the currency kind.
    EXPECT_EQ(Value(u"select person_code || '|' || person_type || '|' || prop_curr || '|' || "
                    "pay_name from bank_props where person_id = 11 and proper_cod = 'OTHER'"_s),
              QVariant(u"DEP000000002|DO|R|ООО Продавец и партнеры"_s));
    // Entry 100 keeps its code: saving as OTHER added a row and did not rename the old one.
    EXPECT_EQ(Value(u"select count(*) from bank_props where bank_prop_id = 100 and "
                    "proper_cod = 'MAIN'"_s)
                  .toInt(),
              1);

    // An empty code writes nothing.
    (*m_messages)->QueueAnswer(IDYES);
    // The dialog is accepted, not cancelled, with an empty text, so the refusal comes from the
    // check of the code.
    AnswerCode(QString());
    frame.btnToDirectoryClick();
    EXPECT_EQ((*m_messages)->Shown().last(), u"Код реквизитов не может быть пустым."_s);
    // Two entries remain, MAIN and OTHER, as before the click.
    EXPECT_EQ(Value(u"select count(*) from bank_props where person_id = 11"_s).toInt(), 2);

    // The clearing organisation's requisites are never offered to the directory.
    TTrzt_BankPropsF clearing;
    clearing.Setup(7, TBankPropType::Rouble, QString(), false, u"7"_s, TAgrSide::asClearing);
    clearing.SetPerson(u"QVT000000000"_s, QString());
    // The count is compared after the click to show that no message appears at all. Neither an
    // answer nor a dialog reply is prepared for this side.
    const qsizetype shown = (*m_messages)->Shown().size();
    clearing.btnToDirectoryClick();
    EXPECT_EQ((*m_messages)->Shown().size(), shown);
}

// A code typed over the proposed one that the participant already has: the clerk is asked,
// and the entry is replaced under its key, never entered a second time.
TEST_P(TrztBankPropsTest, SavingUnderAnotherStoredCodeReplacesThatEntryOnceAsked)
{
    // The participant now has two entries, so the frame no longer takes one by itself in the steps
    // below.
    AddDirectoryEntry(103, 11, u"OTHER"_s, u"Старые реквизиты"_s);
    TTrzt_BankPropsF frame;
    frame.Setup(7, TBankPropType::Rouble, QString(), false, u"8.1"_s, TAgrSide::asSeller);
    frame.SetPerson(u"DEP000000002"_s, QString());
    // The code is put into the row by hand, and TakeFromDirectory then brings in that entry. This
    // gives the starting state that a single entry would have given.
    frame.Rows().FieldByName(u"proper_cod"_s).SetValue(u"MAIN"_s);
    frame.TakeFromDirectory();
    frame.Rows().FieldByName(u"pay_name"_s).SetValue(u"ООО Продавец и партнеры"_s);
    // As above, the round trip makes the frame notice that the row now differs from the directory.
    frame.SetPerson(u"DEP000000003"_s, QString());
    frame.SetPerson(u"DEP000000002"_s, QString());
    // Count, key and name are read as one string. A result such as 1|103|name shows at once that
    // no second entry was made, that the key was kept and which name is stored. It is a lambda
    // because the value is needed after each answer.
    const auto entries = [this] {
        return Value(u"select count(*) || '|' || min(bank_prop_id) || '|' || min(pay_name) "
                     "from bank_props where person_id = 11 and proper_cod = 'OTHER'"_s)
            .toString();
    };
    const QString question = u"В справочнике уже есть реквизиты под кодом 'OTHER'. Заменить их?"_s;
    // The refusal has to come first: once IDYES has replaced the entry, there is no old name left
    // to prove that IDNO keeps it. Each round queues two answers, the first for the offer to save
    // and the second for the question about replacing.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        (*m_messages)->QueueAnswer(IDYES);
        (*m_messages)->QueueAnswer(answer);
        AnswerCode(u"OTHER"_s);
        frame.btnToDirectoryClick();
        // The text of the last message shows that the second question was really asked, and for
        // the code typed in the dialog.
        EXPECT_EQ((*m_messages)->Shown().last(), question);
        EXPECT_EQ(entries(), answer == IDYES ? u"1|103|ООО Продавец и партнеры"_s
                                             : u"1|103|Старые реквизиты"_s);
    }
    // MAIN and OTHER are still the participant's two entries after both rounds.
    EXPECT_EQ(Value(u"select count(*) from bank_props where person_id = 11"_s).toInt(), 2);

    // A code the directory does not have is asked for without claiming it has one.
    frame.Rows().FieldByName(u"proper_cod"_s).SetValue(u"NEW"_s);
    (*m_messages)->QueueAnswer(IDYES);
    // The prompt can be read only while the dialog is open, so the lambda copies it out. It
    // captures by reference, which works because it runs inside the click below, before this
    // variable goes out of scope.
    QString prompt;
    QTimer::singleShot(0, qApp, [&prompt] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        prompt = dialog->findChild<QLabel *>(u"lbPrompt"_s)->text();
        // The dialog is accepted with the proposed text untouched, so the code NEW from the row is
        // the one saved.
        dialog->accept();
    });
    frame.btnToDirectoryClick();
    EXPECT_EQ(prompt, u"Введите код для сохранения реквизитов"_s);
    // One entry under NEW proves that the proposal was used without any typing.
    EXPECT_EQ(Value(u"select count(*) from bank_props where person_id = 11 and "
                    "proper_cod = 'NEW'"_s)
                  .toInt(),
              1);
}

// Both database kinds run the whole suite, including the text joined with || and the aggregate
// query above.
INSTANTIATE_TEST_SUITE_P(BothKinds, TrztBankPropsTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
