// Orders 16/2 and 16/3 made from a transit agreement: the type by the seller, the values and
// requisites taken over, the face amount turned into pieces, the link to the agreement and its
// status, numbers already taken today, a failure that leaves nothing.

#include "doc_manager_fixture.h"

#include <documents/manager/agreement_orders.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Prepares what turning an agreement into an order needs: the own code, two order descriptors, a
// counter and two securities. The tests then read the order back from the tables, and the messages
// shown to the user from m_messages.
class AgreementOrders : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        // The own code decides the order type: an agreement whose seller is DEP000000001 becomes a
        // 16/2, one with another seller, here DEP000000002, a 16/3.
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        Descriptor(u"16/2"_s);
        Descriptor(u"16/3"_s);
        // The counter holds the last number given out, so the first order of a test draws 42 and
        // the next 43; the test of the taken number depends on both. The start date is 1 January
        // of the current year, so the row does not go stale when the year changes.
        Exec(u"insert into s_counters (counter_id, counter_value, counter_date, period) "
             "values ('ORDER_NUM', 41, :start, '3')"_s,
             {{u"start"_s, QVariant(QDate(QDate::currentDate().year(), 1, 1).toString(
                                   Qt::ISODate) +
                               u" 00:00:00"_s)}});
        // Two issues for the two outcomes of a face amount: 1000.00 can divide it, 0 cannot.
        Exec(u"insert into securities (security_c, short_name, face_value) values "
             "('RU0001', 'Облигация', '1000.00'), ('RU0002', 'Без номинала', '0')"_s);
    }
    void TearDown() override
    {
        // The counter list goes first, while the base fixture has not yet done its own cleaning
        // up.
        FreeCounterList();
        DocManagerTest::TearDown();
    }

    // An agreement concluded by seller with the buyer, its current version and requisites.
    int AddAgreement(const QString &seller, const QString &security, const QString &qtyType,
                     int quantity)
    {
        // The agreement number holds a quote, a semicolon and an SQL comment mark on purpose:
        // pasted into a statement as text it would break it, and the first test expects it
        // unchanged in deal_num.
        const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsAgreed,
                                 TDocKeepStatus::dksWork, u"AGR-'7'; --"_s);
        AddTranzitRow(docId, u"2SELL4RU"_s, 1);
        // The sell record and the requisites hang on the version, not on the document, so its id
        // is read back first. The document has just this one row.
        const int version = Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                                  {{u"d"_s, docId}})
                                .toInt();
        // Seller and buyer get different accounts, sections and codes, so that an order that
        // swapped the sides would fail: OWN1 must arrive as deponent1 and BUY1 as deponent2.
        Exec(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, prop_curr, with_deponent_code, "
             "with_depo_acc_code, with_section_code, with_acc_ow_code, dep_depo_acc_code, "
             "dep_section_code, dep_acc_ow_code, security_code, quantity, "
             "qty_type, deal_price, currency_settle, value_date) values (:t, 'R', :seller, "
             "'MS1234567891', '10000000000000001', 'OWN1', 'MS9876543214', "
             "'20000000000000002', 'BUY1', :sec, :q, :qt, 1500.55, 'RUB', "
             "'2024-03-05 00:00:00')"_s,
             {{u"t"_s, version},
              {u"seller"_s, seller},
              {u"sec"_s, security},
              {u"q"_s, quantity},
              {u"qt"_s, qtyType}});
        Exec(u"update tranzit_docs set contragent_code = 'DEP000000002' where tranzit_doc_id = :t"_s,
             {{u"t"_s, version}});
        // Each row feeds another part of the order: the bank_bic of C becomes add_info /BIC/NCC,
        // the account and BIC of B become sen_acc and sen_bic, and the BIC of S becomes rec_bic.
        Exec(u"insert into trzt_agr_r_prop (tranzit_doc_id, seller_or_buyer, pay_accoun, "
             "bank_bic) values (:t, 'C', null, 'NCC'), (:t2, 'B', '40702810900000000001', "
             "'044525225'), (:t3, 'S', '40702810900000000002', '044525000')"_s,
             {{u"t"_s, version}, {u"t2"_s, version}, {u"t3"_s, version}});
        return docId;
    }
    // Reads the column as text, so that an amount is compared digit by digit, as 1500.55, and not
    // as a floating number.
    QString Order(int docId, const QString &column) const
    {
        // The column is a constant of the test.
        return Value(u"select "_s + column + u" from order170 where doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toString();
    }
    QString TypeOf(int docId) const
    {
        return Value(u"select od.order_type_id from orders o, order_descriptors od where "
                     "o.order_desc_id = od.order_desc_id and o.doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toString();
    }
};

TEST_P(AgreementOrders, TheSettlingOrderTakesTheAgreementOver)
{
    struct TCase
    {
        const char16_t *Seller;
        const char16_t *Type;
    };
    for (const TCase c : {TCase{u"DEP000000001", u"16/2"}, TCase{u"DEP000000002", u"16/3"}}) {
        SCOPED_TRACE(QString::fromUtf16(c.Seller).toStdString());
        const int agreement = AddAgreement(QString::fromUtf16(c.Seller), u"RU0001"_s, u"UNIT"_s, 25);
        const int docId = CreateOrderFromTranzitAgreement(agreement);
        ASSERT_GT(docId, 0);
        EXPECT_EQ(TypeOf(docId), QString::fromUtf16(c.Type));
        EXPECT_EQ(Order(docId, u"deal_num"_s), u"AGR-'7'; --"_s);
        EXPECT_EQ(Order(docId, u"con_code"_s), u"DEP000000002"_s);
        EXPECT_EQ(Order(docId, u"pay_sum"_s), u"1500.55"_s);
        EXPECT_EQ(Order(docId, u"dep_acc_c"_s), u"MS1234567891"_s);
        EXPECT_EQ(Order(docId, u"cor_sec_c"_s), u"20000000000000002"_s);
        EXPECT_EQ(Order(docId, u"deponent1"_s), u"OWN1"_s);
        EXPECT_EQ(Order(docId, u"deponent2"_s), u"BUY1"_s);
        EXPECT_EQ(Order(docId, u"add_info"_s), u"/BIC/NCC"_s);
        EXPECT_EQ(Order(docId, u"sen_acc"_s), u"40702810900000000001"_s);
        EXPECT_EQ(Order(docId, u"sen_bic"_s), u"044525225"_s);
        EXPECT_EQ(Order(docId, u"rec_bic"_s), u"044525000"_s);
        // A quantity given as UNIT is already in pieces and passes through as 25.
        EXPECT_EQ(Value(u"select quantity from order_sec where doc_id = :d and sec_dir = 'N' and "
                        "sec_code = 'RU0001'"_s,
                        {{u"d"_s, docId}})
                      .toString(),
                  u"25"_s);
        EXPECT_EQ(Rows(u"doc_doc"_s, u"doc1_id = :id and relation_type = 'AGR_ORD'"_s, agreement),
                  1);
        EXPECT_EQ(Value(u"select doc2_id from doc_doc where doc1_id = :d"_s, {{u"d"_s, agreement}})
                      .toInt(),
                  docId);
        EXPECT_EQ(StatusOf(agreement), u"TINPROGRESS"_s);
        EXPECT_EQ(Value(u"select doc_status from documents where doc_id = :d"_s, {{u"d"_s, docId}})
                      .toString(),
                  u"EDIT"_s);
    }
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();
}

TEST_P(AgreementOrders, AFaceAmountBecomesPiecesOrStopsWithoutAFaceValue)
{
    // 1700 of face amount at a face value of 1000.00 is 1.7 pieces, which is rounded to 2, and the
    // user is told about the rounding.
    const int agreement = AddAgreement(u"DEP000000001"_s, u"RU0001"_s, u"FAMT"_s, 1700);
    const int docId = CreateOrderFromTranzitAgreement(agreement);
    ASSERT_GT(docId, 0);
    EXPECT_EQ(Value(u"select quantity from order_sec where doc_id = :d"_s, {{u"d"_s, docId}})
                  .toString(),
              u"2"_s);
    EXPECT_EQ(m_messages->Shown().join(u'|'),
              u"Указанное в номинале количество переведено в штуки с округлением!"_s);

    // Counted before the second agreement is added, so the later count may exceed it by that one
    // document and no order.
    const int documents = Value(u"select count(*) from documents"_s).toInt();
    const int noFace = AddAgreement(u"DEP000000001"_s, u"RU0002"_s, u"FAMT"_s, 1700);
    // A face value of 0 leaves nothing to divide by: the call returns 0 without throwing, tells
    // the user and leaves the agreement AGREED.
    EXPECT_EQ(CreateOrderFromTranzitAgreement(noFace), 0);
    EXPECT_TRUE(m_messages->Shown().join(u'|').contains(
        u"Не смог найти указанный выпуск или не указан номинал!"_s));
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), documents + 1); // the agreement
    EXPECT_EQ(Rows(u"doc_doc"_s, u"doc1_id = :id"_s, noFace), 0);
    EXPECT_EQ(StatusOf(noFace), u"AGREED"_s);
}

TEST_P(AgreementOrders, ATakenNumberGetsASuffixAndAFailureKeepsNothing)
{
    // Number 42, the next one drawn, is taken today by another order 16/2.
    const int taken = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    // The same type, number and day as the order to come, so that the plain 42 is refused and 42_1
    // is taken.
    Exec(u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate) values (:d, "
         ":od, '42', :today)"_s,
         {{u"d"_s, taken},
          {u"od"_s, Descriptor(u"16/2"_s)},
          {u"today"_s, QVariant(QDate::currentDate().toString(Qt::ISODate) + u" 00:00:00"_s)}});
    const int agreement = AddAgreement(u"DEP000000001"_s, u"RU0001"_s, u"UNIT"_s, 1);
    const int docId = CreateOrderFromTranzitAgreement(agreement);
    EXPECT_EQ(Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, docId}})
                  .toString(),
              u"42_1"_s);

    // The descriptor of 16/3 is gone: nothing of the order stays, the number goes back.
    Exec(u"update order_descriptors set isactive = 'N' where order_type_id = '16/3'"_s);
    const int documents = Value(u"select count(*) from documents"_s).toInt();
    // This seller leads to 16/3, the descriptor just switched off; a 16/2 could still be made.
    const int other = AddAgreement(u"DEP000000002"_s, u"RU0001"_s, u"UNIT"_s, 1);
    EXPECT_THROW(CreateOrderFromTranzitAgreement(other), Exception);
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), documents + 1);
    EXPECT_EQ(Rows(u"doc_doc"_s, u"doc1_id = :id"_s, other), 0);
    EXPECT_EQ(StatusOf(other), u"AGREED"_s);
    // The failed order had drawn 43. Getting 43 again shows that the draw was undone with the
    // rest; a lost number would give 44 here.
    EXPECT_EQ(GetCounterList({}).NextValue(u"ORDER_NUM"_s), u"43"_s);
}

// The server ends the session as the order's securities line is written, a step whose other
// failures the order tolerates: the order is not made, not even its change-log row, the caller
// hears that the connection was lost, and the next try makes it.
TEST_P(AgreementOrders, ACutAtTheSecuritiesLineMakesNoOrderAndSaysSo)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const int agreement = AddAgreement(u"DEP000000001"_s, u"RU0001"_s, u"UNIT"_s, 25);
    const int documents = Value(u"select count(*) from documents"_s).toInt();
    // An empty answer means that the cut is set up; without the assertion a setup that failed
    // would look like an order that survived the cut.
    ASSERT_EQ(test::CutSessionAt(DU()->Connection(), u"insert on order_sec"_s), QString());
    // A plain try instead of EXPECT_THROW, because the exception has to be asked whether the
    // connection was lost.
    try {
        CreateOrderFromTranzitAgreement(agreement);
        ADD_FAILURE() << "an order was made without its session";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost()) << e.Message().toStdString();
    }
    // The program's next statement opens the connection again; the test's own reads go past it.
    EXPECT_EQ(GetSQLValue(u"select count(*) from documents"_s).toInt(), documents);
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), documents);
    EXPECT_EQ(Value(u"select count(*) from s_change_log where event_id = 'CREATEDOC'"_s).toInt(),
              0);
    EXPECT_EQ(Rows(u"doc_doc"_s, u"doc1_id = :id"_s, agreement), 0);
    EXPECT_EQ(StatusOf(agreement), u"AGREED"_s);

    // The same agreement again: it is still AGREED and unlinked, so the repeated call goes through
    // and writes the securities line that was cut off before.
    const int docId = CreateOrderFromTranzitAgreement(agreement);
    ASSERT_GT(docId, 0);
    EXPECT_EQ(
        Value(u"select quantity from order_sec where doc_id = :d"_s, {{u"d"_s, docId}}).toString(),
        u"25"_s);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AgreementOrders,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
