// The party frame and the code lookups of the agreement pages, bound to an agreement's body row.

#include <transit/trzt_bank_props_frame.h>
#include <transit/trzt_code_lookup_frames.h>
#include <transit/trzt_rekv_frame.h>
#include <transit/trzt_seller_buyer_frame.h>
#include <transit/trzt_strange_person_frame.h>

#include <orders/order_body_table.h>
#include <orders/tests/order_page_fixture.h>

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <platform/core/exceptions.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// All frames under test write into one body row, opened for editing in SetUp. The checks read that
// row through Column, so they see what a frame has put there before anything is saved to the
// database.
class TrztPartyFramesTest : public test::OrderPageTest
{
protected:
    // Set before SetUp runs, where the base prepares its data.
    TrztPartyFramesTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        // The short and the full name differ for each participant, so a test can tell which of
        // them a frame has copied.
        Exec(u"insert into persons (person_code, short_name, name, inn, is_deponent) values "
             "('DEP000000001', 'Мы', 'Наш депозитарий', '7700000001', 'Y'), "
             "('DEP000000002', 'Соседи', 'Соседний депозитарий', '7700000002', 'Y')"_s);
        // This client has no person code, so it can be found by its INN alone.
        Exec(u"insert into trzt_contragents (trzt_contragent_id, person_code, inn, "
             "contragent_type, full_name) values (21, null, '500100732259', 'C', "
             "'Иванов Иван Иванович')"_s);
        Exec(u"insert into currencies (currency_code, name) values ('USD', 'Доллар США')"_s);
        Exec(u"insert into securities (security_c, short_name, isactive, dc) values "
             "('RU0001', 'Акция первая', 'Y', 'QVT')"_s);
        // Apart from its key the body row gets no values, so the frames start from null fields.
        Exec(u"insert into tranzit_doc_agr_sell (tranzit_doc_id) values (9)"_s);
        m_rows = std::make_unique<TOrderBodyTable>();
        // Connection, table and key condition are set before Open. Edit then puts the row into the
        // state in which the frames can change its fields.
        m_rows->SetConnectionName(DU()->Connection());
        m_rows->SetTableName(u"tranzit_doc_agr_sell"_s);
        m_rows->SetKeyCondition(u"tranzit_doc_id"_s, 9);
        m_rows->Open();
        m_rows->Edit();
    }
    void TearDown() override
    {
        // The table uses the database connection, so it is released before the base closes down.
        m_rows.reset();
        OrderPageTest::TearDown();
    }
    QString Column(const QString &name) const { return m_rows->GetStr(name); }
    static void Picture(QWidget &frame, const QString &name)
    {
        // The width is fixed and the height follows from the content, which keeps the pictures
        // comparable.
        frame.resize(720, frame.sizeHint().height());
        frame.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(frame, name)));
    }

    std::unique_ptr<TOrderBodyTable> m_rows;
};

// The code edit decides the state of the other two fields: a participant fills and locks them, no
// code frees them, and a locked frame keeps them closed whatever the code.
TEST_P(TrztPartyFramesTest, AParticipantFillsItsDetailsAndAClientItsName)
{
    TfrmTrztStrangePerson frame;
    frame.Setup(9, TAgrSide::asSeller, m_rows.get(), u"Продавец"_s, u"2.1"_s,
                u"with_deponent_code"_s);
    // The two codes are the participants of the document from whom the party can be chosen. The
    // first flag is the lock that is switched on at the end of the test.
    frame.SetParticipants(u"DEP000000001"_s, u"DEP000000002"_s, false, false);
    auto *code = frame.findChild<TDBCodeEdit *>(u"cePersonCode"_s);
    auto *inn = frame.findChild<TDBCodeEdit *>(u"ceINN"_s);
    auto *name = frame.findChild<QPlainTextEdit *>(u"edName"_s);
    EXPECT_FALSE(inn->ReadOnly());

    Type(*code, u"DEP000000002"_s);
    EXPECT_EQ(Column(u"with_deponent_code"_s), u"DEP000000002"_s);
    EXPECT_EQ(Column(u"with_inn"_s), u"7700000002"_s);
    // The full name is taken from the participant's name, not from its short name.
    EXPECT_EQ(Column(u"with_deponent_fullname"_s), u"Соседний депозитарий"_s);
    // The details now come from the directory, so they cannot be edited while the code stands.
    EXPECT_TRUE(inn->ReadOnly());
    EXPECT_TRUE(name->isReadOnly());
    Picture(frame, u"trzt_strange_person"_s);

    // A code outside the document's two participants is not found: no details.
    Type(*code, u"DEP000000009"_s);
    // The INN of the previous participant has to go, or the row would pair an unknown code with
    // someone else's details.
    EXPECT_EQ(Column(u"with_inn"_s), QString());

    // Without a code the details are free again, and a client's INN gives its full name.
    Type(*code, QString());
    EXPECT_FALSE(inn->ReadOnly());
    Type(*inn, u"500100732259"_s);
    // The INN leads to the client that has no person code, and its full_name fills the party's
    // name.
    EXPECT_EQ(Column(u"with_deponent_fullname"_s), u"Иванов Иван Иванович"_s);

    // A locked frame keeps its details locked without a code.
    frame.SetParticipants(u"DEP000000001"_s, u"DEP000000002"_s, true, false);
    // The code is empty here, which would normally free the INN. The lock takes precedence.
    EXPECT_TRUE(inn->ReadOnly());
    EXPECT_TRUE(code->ReadOnly());
}

TEST_P(TrztPartyFramesTest, LookupsTakeUpperCaseCodesAndShowTheirNames)
{
    // The binder is declared before the page and so outlives the frames bound through it, since
    // locals are destroyed in reverse order.
    TFieldBinder binder(m_rows.get());
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // The page is the parent of both frames and deletes them.
    auto *security = new TFrame_SecurDBCodeEditF(&page);
    auto *currency = new TFrame_CurrencyDBCodeEditF(&page);
    layout->addWidget(security);
    layout->addWidget(currency);
    security->Bind(binder, u"security_code"_s);
    currency->Bind(binder, u"currency_deal"_s);
    // Each lookup limits its code to its own length: three characters for a currency and twelve
    // for a security.
    EXPECT_EQ(currency->CodeEdit()->maxLength(), 3);
    EXPECT_EQ(security->CodeEdit()->maxLength(), 12);

    // The code is typed in lower case and matched in upper case, which is also how it is stored in
    // the row.
    Type(*security->CodeEdit(), u"ru0001"_s);
    Type(*currency->CodeEdit(), u"usd"_s);
    EXPECT_EQ(Column(u"security_code"_s), u"RU0001"_s);
    EXPECT_EQ(Column(u"currency_deal"_s), u"USD"_s);
    EXPECT_EQ(security->NameEdit()->text(), u"Акция первая"_s);
    EXPECT_EQ(currency->NameEdit()->text(), u"Доллар США"_s);
    currency->SetReadOnly(true);
    EXPECT_TRUE(currency->CodeEdit()->ReadOnly());
    Picture(page, u"trzt_code_lookups"_s);
}

// SetPerson on this frame reaches two places: the address fields of the body row and the bank
// requisites frame inside it, which takes the participant's single rouble entry.
TEST_P(TrztPartyFramesTest, ASidesRequisitesFollowItsParticipant)
{
    // The address and the location belong to the participant's own entry. Its key 22 is also what
    // ties the bank requisites below to it.
    Exec(u"insert into trzt_contragents (trzt_contragent_id, person_code, inn, contragent_type, "
         "location, address) values (22, 'DEP000000002', '7700000002', 'D', 'г. Москва', "
         "'Тверская 1, тел. 123')"_s);
    Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, proper_cod, "
         "pay_name, bank_bic) values (300, 22, 'DO', 'R', 'MAIN', 'Соседи', '044525225')"_s);
    m_rows->FieldByName(u"dep_deponent_code"_s).SetValue(u"DEP000000002"_s);
    TTrzt_RekvF frame;
    frame.Setup(TAgrSide::asBuyer, u"9"_s, false, 9, TBankPropType::Rouble, m_rows.get(),
                QString(), u"DEP000000002"_s);
    // The section number 9 is passed in once and the other headings are derived from it, 9.1 for
    // the money requisites and 9.3 for the address.
    EXPECT_EQ(frame.findChild<QLabel *>(u"lbRekv"_s)->text(), u" 9. Реквизиты Покупателя"_s);
    EXPECT_EQ(frame.findChild<QLabel *>(u"lbRekvMoney"_s)->text(),
              u"9.1 Реквизиты Покупателя для расчетов по денежным средствам"_s);
    EXPECT_EQ(frame.findChild<QLabel *>(u"lbAddress"_s)->text(), u"9.3 Адрес, тел., факс"_s);

    frame.SetPerson(u"DEP000000002"_s, QString());
    // The buyer's side writes to the dep_ columns, while the seller's frames in the other tests
    // write to the with_ columns.
    EXPECT_EQ(Column(u"dep_address"_s), u"Тверская 1, тел. 123"_s);
    EXPECT_EQ(Column(u"dep_location"_s), u"г. Москва"_s);
    EXPECT_EQ(Column(u"dep_acc_ow_code"_s), u"DEP000000002"_s);
    EXPECT_EQ(Column(u"dep_deponent_name"_s), u"Соседи"_s);
    EXPECT_EQ(frame.BankProps().Rows().FieldByName(u"proper_cod"_s).AsString(), u"MAIN"_s);
    EXPECT_TRUE(frame.IsModified());
    Picture(frame, u"trzt_rekv"_s);
    frame.Save();
    frame.SaveCommitted();
    // The requisites are stored under the side letter B for the buyer.
    EXPECT_EQ(Value(u"select pay_name from trzt_agr_r_prop where tranzit_doc_id = 9 and "
                    "seller_or_buyer = 'B'"_s),
              QVariant(u"Соседи"_s));
}

// The account holder follows from comparing two codes. If the representative differs from the
// party, the holder is the party and is locked. If they are the same, the holder can be chosen.
// With no representative there is no holder and no guarantor.
TEST_P(TrztPartyFramesTest, ARepresentativeOtherThanThePartyLocksTheAccountHolder)
{
    TfrmTrzt_SellerORBuyerProps frame;
    // The clearing side is not accepted by this frame. The call that follows sets up the same
    // object for a side that is.
    EXPECT_THROW(frame.Setup(9, TAgrSide::asClearing, false, m_rows.get(), u"Продавец"_s,
                             u"2"_s),
                 Exception);
    frame.Setup(9, TAgrSide::asSeller, false, m_rows.get(), u"Продавец"_s, u"2"_s);
    auto *guarantor = frame.findChild<QCheckBox *>(u"cbWithRepr"_s);
    EXPECT_FALSE(guarantor->isChecked()) << "a null guarantor name is no guarantor";
    frame.SetParticipants(u"DEP000000001"_s, u"DEP000000002"_s);
    auto *representative = frame.findChild<TDBCodeEdit *>(u"ceReprCodeWith"_s);
    // The party frame and the account holder frame each contain an edit named cePersonCode, so
    // each is looked up inside its own frame and not from the outer one.
    auto *holder = frame.OnAccountOf().findChild<TDBCodeEdit *>(u"cePersonCode"_s);
    EXPECT_FALSE(guarantor->isEnabled()) << "no representative, no guarantor";

    Type(*frame.Party().findChild<TDBCodeEdit *>(u"cePersonCode"_s), u"DEP000000001"_s);
    Type(*representative, u"DEP000000002"_s);
    // The representative is DEP000000002, yet the account holder columns receive DEP000000001, the
    // party itself, together with its INN and full name.
    EXPECT_EQ(Column(u"with_represent"_s), u"DEP000000001"_s);
    EXPECT_EQ(Column(u"with_repr_inn"_s), u"7700000001"_s);
    EXPECT_EQ(Column(u"with_repr_deponent_fullname"_s), u"Наш депозитарий"_s);
    EXPECT_TRUE(holder->ReadOnly());
    EXPECT_TRUE(guarantor->isEnabled());

    // The representative becomes the guarantor.
    guarantor->click();
    // The guarantor is the representative DEP000000002, not the party. Its short name is stored
    // here, whereas the account holder gets the full one.
    EXPECT_EQ(Column(u"with_rep_deponent_code"_s), u"DEP000000002"_s);
    EXPECT_EQ(Column(u"with_rep_deponent_name"_s), u"Соседи"_s);
    Picture(frame, u"trzt_seller_or_buyer"_s);

    // Representing itself, the party names the account holder freely.
    Type(*representative, u"DEP000000001"_s);
    // Both codes are now DEP000000001, so the holder is no longer forced by the comparison.
    EXPECT_FALSE(holder->ReadOnly());

    // Without a representative there is neither account holder nor guarantor.
    Type(*representative, QString());
    // Clearing the representative also has to clear what was derived from it, or the row would
    // keep an account holder and a guarantor that nobody chose.
    EXPECT_EQ(Column(u"with_represent"_s), QString());
    EXPECT_EQ(Column(u"with_repr_inn"_s), QString());
    // The holder is locked again, this time with nothing in it.
    EXPECT_TRUE(holder->ReadOnly());
    EXPECT_FALSE(guarantor->isChecked());
    EXPECT_EQ(Column(u"with_rep_deponent_code"_s), QString());
    EXPECT_EQ(Column(u"with_rep_deponent_name"_s), QString());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TrztPartyFramesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
