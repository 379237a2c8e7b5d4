// The words of an owner-list client's field checks, and the currency of its requisites.

#include <ownerlists/forms/ol_client_checks.h>
#include <ownerlists/forms/ol_owner_list.h>
#include <ownerlists/forms/ol_select_from_directory.h>
#include <ownerlists/forms/tests/order62_list_test.h>

#include <foundation/data/client_dataset.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Compared as a substring, so it must match the checker's wording character for character,
// including the space before the slash in "реестродержателю /эмитенту".
const QString kOwnerListRequired = u"обязательно к заполнению. Информация о владельце ценных "
                                   "бумаг не будет передана реестродержателю /эмитенту / "
                                   "платежному агенту"_s;

// Notice 800 of corporate action 7 requires the owner's INN of every kind of person.
class OwnerListTexts : public test::Order62ListTest
{
protected:
    // The base fixture runs first because it decides m_ready. When that is false, nothing is
    // inserted here.
    void SetUp() override
    {
        Order62ListTest::SetUp();
        if (!m_ready)
            return;
        // The path 'Owner/INN' ties this row to the next insert: here it leads to the inn column
        // of ol_shareholders, there it carries the requirement for notice 800. Both spellings must
        // stay equal.
        Exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
             "('Owner/INN', 'inn', 'ol_shareholders')"_s);
        Exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
             "jury_res, pers_res, jury_nres, pers_nres) values "
             "(1, 800, 'Owner/INN', 'ИНН', 'M', 'M', 'M', 'M')"_s);
    }

    // Runs one check between BeginCheck and EndCheck of the shared SyntaxChecker and returns the
    // texts it gathered. They are copied out before EndCheck, so the caller's list does not depend
    // on the checker's results afterwards.
    template <class TCheck> static QStringList errorsOf(TCheck check)
    {
        SyntaxChecker().BeginCheck(nullptr);
        check();
        QStringList errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            errors << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return errors;
    }

    // Substring search, because a reported text may also name the client and the field. An empty
    // list gives false.
    static bool anyContains(const QStringList &texts, const QString &part)
    {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString &text) { return text.contains(part); });
    }
};

TEST_P(OwnerListTexts, AMissingRequiredFieldIsReportedInTheOwnerListsWords)
{
    // Taken before any form exists, as the baseline for both later comparisons: the owner list's
    // own wording must not stay behind in the shared messages.
    const QString defaultRequired = ErrorMessages().Message(TCheckKind::ckRequired);
    Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
         "values (1, 500, 'ADD')"_s);
    // The inn column is left out, which is what makes the required field missing for OWN-A.
    Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
         "shareholder_category, individual_or_entity, account_type, account_code) values "
         "(11, 1, 'OWN-A', 'ADD', 'LEGL', '01', 'A-1')"_s);
    openModel(u"AMND"_s);
    // The dialog below is given no client id, so the record to check is selected by the dataset's
    // current position.
    ASSERT_TRUE(m_model->GetDataSet(TDBOrder62::dsShareholders).Locate(u"ol_shareholder_id"_s, 11));
    {
        // The inner block destroys the dialog before the default message is compared again.
        TfrmO62SelectFromDirectory dialog(nullptr, *m_model, TSelectClientMode::Add, false);
        const QStringList errors = errorsOf([&] { dialog.CheckData(); });
        EXPECT_TRUE(anyContains(errors, kOwnerListRequired)) << errors.join(u'\n').toStdString();
    }
    EXPECT_EQ(ErrorMessages().Message(TCheckKind::ckRequired), defaultRequired);

    TfrmO62_OwnerList &window = showWindow();
    window.hide();
    const QStringList errors = errorsOf([&] { window.CheckData(); });
    // The window's text must also say which client is meant: code OWN-A, then account A-1 in
    // brackets, then the field.
    EXPECT_TRUE(anyContains(errors, u"Клиент OWN-A (A-1). "_s + u"Поле \""_s))
        << errors.join(u'\n').toStdString();
    EXPECT_TRUE(anyContains(errors, kOwnerListRequired)) << errors.join(u'\n').toStdString();
    // Unlike the dialog above, the window is still alive here, so the default wording must already
    // be back once CheckData has returned.
    EXPECT_EQ(ErrorMessages().Message(TCheckKind::ckRequired), defaultRequired);
}

// A list in USD: requisites of no currency or of USD pass, only another currency is refused.
TEST_P(OwnerListTexts, OnlyRequisitesInAnotherCurrencyAreRefused)
{
    Exec(u"update ol_corp_actions set currency_code = 'USD' where corp_action_id = 7"_s);
    Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
         "values (1, 500, 'ADD')"_s);
    struct Case
    {
        int id;
        // Otherwise an SQL literal with its own quotes, pasted in as is, so '' stores an empty
        // string and null stores NULL.
        const char *props; // "-": no requisites row
        bool refused;
    };
    const Case cases[] = {{11, "-", false}, {12, "''", false}, {13, "null", false},
                          {14, "'USD'", false}, {15, "'EUR'", true}};
    for (const Case &c : cases) {
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_category, account_type, account_code) values (%1, 1, 'OWN-%1', 'ADD', "
             "'01', 'A-%1')"_s.arg(c.id));
        // The first arg fills both %1 marks and the second fills %2: case 15 gives values (15, 15,
        // 'O2', 'C', 'EUR'). The equal person_id links the requisites to the holder.
        if (QByteArrayView(c.props) != "-")
            Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
                 "currency_c) values (%1, %1, 'O2', 'C', %2)"_s.arg(c.id)
                     .arg(QString::fromLatin1(c.props)));
    }
    TDBOrder62 &model = openModel(u"AMND"_s);
    m_header->Edit();
    m_header->FieldByName(u"currency_code"_s).SetValue(u"USD"_s);
    m_header->Post();
    // Guards the cases below: they are about requisites of the currency type, so the test stops if
    // the model reports another type.
    ASSERT_EQ(model.GetBankPropType(), TBankPropType::Currency);
    TDataSet &holders = model.GetDataSet(TDBOrder62::dsShareholders);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // CheckBankPropCurrency and CheckPaymentsOfClient take no client id, so the holder must be
        // made current first.
        ASSERT_TRUE(holders.Locate(u"ol_shareholder_id"_s, c.id));
        EXPECT_EQ(model.CheckBankPropCurrency(), !c.refused);
        const QList<TOwnerListClientFinding> findings = CheckPaymentsOfClient(model);
        QStringList texts;
        for (const TOwnerListClientFinding &finding : findings)
            texts << finding.Text;
        // Whole lists are compared, so a refused holder yields exactly one finding and the others
        // none. The text holds EUR and OWN-15 literally; a second refused case would need its own
        // expected text.
        EXPECT_EQ(texts, c.refused ? QStringList{u"Валюта банковских реквизитов владельца (EUR, "
                                                 "код владельца: OWN-15) не соответствует валюте "
                                                 "КД (USD)"_s}
                                   : QStringList());
    }
}

// Each TEST_P above runs once per database kind, so the SQL in the tests has to be valid in both
// SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListTexts,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
