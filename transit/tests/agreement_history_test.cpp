// The versions of an agreement on the page "trz_history" and the window that shows one of
// them read-only with the editor's pages.

#include <transit/trzt_agr_history_form.h>
#include <transit/trzt_agr_history_page.h>
#include <transit/trzt_agreement_requisites_page.h>
#include <transit/trzt_agreement_sell_page.h>
#include <transit/trzt_subscr_list_page.h>

#include "agreement_test_support.h"

#include <documents/codes/doc_codes.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <ui/controls/difference_marks.h>
#include <ui/grid/filtered_grid.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class AgreementHistoryTest : public test::AgreementVersionsTest
{
protected:
    void TearDown() override
    {
        FreeTranzitAgreementHistory();
        AgreementVersionsTest::TearDown();
    }

    // The version's row as the history page and order 170 hand it over.
    void ShowVersion(int tranzitDocId, const QString &type, const QString &title = {})
    {
        TQVTQuery version;
        version.SetConnectionName(DU()->Connection());
        version.SetSQL(TTrzt_Agr_HistoryViewF::VersionsSql(GetAgreementTableName(type)));
        version.SetParam(u"doc_id"_s, Value(u"select doc_id from tranzit_docs where "
                                            "tranzit_doc_id = :t"_s,
                                            {{u"t"_s, tranzitDocId}}));
        version.Open();
        ASSERT_TRUE(version.Locate(u"tranzit_doc_id"_s, tranzitDocId, {}));
        ShowTranzitAgreementHistory(version, type, title);
    }
    static QTabWidget &Tabs() { return *TranzitAgreementHistoryForm()->findChild<QTabWidget *>(); }
};

TEST_P(AgreementHistoryTest, OneWindowShowsVersionsOfEveryKindReadOnly)
{
    const int sale = AddAgreementWithRow(46003);
    Exec(
        u"update tranzit_doc_agr_sell set price = 100, prop_curr = 'R' where tranzit_doc_id = :t"_s,
        {{u"t"_s, CurrentVersion(sale)}});
    const int counterOffer = AddVersion(sale, u"price = 120"_s);
    const int list = AddAgreementWithRow(46005);
    Exec(u"update trzt_subscrlist set side1_deponent_code = :a, side1_base_on = 'Устав' where "
         "tranzit_doc_id = :t"_s,
         {{u"a"_s, test::kInitiator}, {u"t"_s, CurrentVersion(list)}});
    Exec(u"update tranzit_docs set send_time = '2024-03-05 10:00:00', recipient_deliv_time = "
         "'2024-03-06 11:00:00' where tranzit_doc_id = :t"_s,
         {{u"t"_s, counterOffer}});

    ShowVersion(counterOffer, u"2SELL_RU"_s);
    TTrzt_Agr_HistoryForm *form = TranzitAgreementHistoryForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowTitle(), u"Отослано 05.03.2024, получено 06.03.2024"_s);
    ASSERT_NE(qobject_cast<TTrzt_Agreement_SellF *>(form->Page(1)), nullptr);
    ASSERT_NE(qobject_cast<TTrzt_Agreement_Sell2F *>(form->Page(2)), nullptr);
    EXPECT_TRUE(form->Page(1)->objectName().endsWith(u'q'));
    auto *price = form->Page(1)->findChild<QLineEdit *>(u"edSecPrice"_s);
    EXPECT_EQ(price->text(), u"120"_s);
    EXPECT_TRUE(price->isReadOnly());
    // The counter-offer's price is marked against the offer.
    EXPECT_EQ(ControlTag(price), DifferenceMarkTag);
    EXPECT_EQ(price->toolTip(), u"100"_s);
    EXPECT_TRUE(Tabs().isTabVisible(1));
    Shoot(*form, u"agreement_history_window_sale"_s, {960, 760});

    // A subscription list in the same window: its page, one tab, and the unsent caption.
    ShowVersion(CurrentVersion(list), u"2LISTRU"_s);
    EXPECT_EQ(TranzitAgreementHistoryForm(), form);
    ASSERT_NE(qobject_cast<TTrzt_SubscrListF *>(form->Page(1)), nullptr);
    EXPECT_EQ(form->Page(2), nullptr);
    EXPECT_EQ(form->windowTitle(), u"Не отослано, не получено"_s);
    EXPECT_EQ(Tabs().tabText(0), u"Подписной лист"_s);
    EXPECT_FALSE(Tabs().isTabVisible(1));
    EXPECT_EQ(form->Page(1)->findChild<QLineEdit *>(u"edSide1BaseOn"_s)->text(), u"Устав"_s);
    // The side's code shows although its bank frame is set up after the person frame.
    const auto *side1 = form->Page(1)->findChild<QWidget *>(u"Side1TrztStrangePersonF"_s);
    ASSERT_NE(side1, nullptr);
    EXPECT_EQ(side1->findChild<QLineEdit *>(u"cePersonCode"_s)->text(), test::kInitiator);
    Shoot(*form, u"agreement_history_window_list"_s, {960, 760});

    // A caption given wins; the sale again in a window that held the list.
    ShowVersion(counterOffer, u"2SELL_RU"_s, u"Содержание договора - основания"_s);
    EXPECT_EQ(form->windowTitle(), u"Содержание договора - основания"_s);
    EXPECT_EQ(Tabs().tabText(0), u"Предмет договора"_s);
    EXPECT_TRUE(Tabs().isTabVisible(1));
}

TEST_P(AgreementHistoryTest, ThePageListsTheVersionsAndTheOrdersMadeFromThem)
{
    const int docId = AddAgreementWithRow(86);
    const int second = AddVersion(docId);
    Exec(u"update tranzit_docs set send_time = '2024-03-05 10:00:00' where tranzit_doc_id = :t"_s,
         {{u"t"_s, second}});
    const int order =
        AddDoc(TDocType::dtOrder, TDocStatus::dsEdit, TDocKeepStatus::dksWork, u"O-17"_s);
    Exec(u"insert into doc_doc (doc1_id, doc2_id, relation_type) values (:a, :b, 'AGR_ORD')"_s,
         {{u"a"_s, docId}, {u"b"_s, order}});
    const int lonely = AddAgreementWithRow(46005);

    for (const auto &[doc, versions, orders] :
         {std::tuple{docId, 2, 1}, std::tuple{lonely, 1, 0}}) {
        const auto editor = Edit(doc);
        const int index = doc == docId ? 4 : 3;
        editor->ShowPage(index);
        auto &page = PageAt<TTrzt_Agr_HistoryViewF>(*editor, index);
        EXPECT_EQ(page.Caption(), u"История договора"_s);
        auto *history = page.findChild<TFiltereddxDBGrid *>(u"grdHistory"_s);
        auto *made = page.findChild<TFiltereddxDBGrid *>(u"grdOrders"_s);
        EXPECT_EQ(history->model()->rowCount(), versions);
        EXPECT_EQ(made->model()->rowCount(), orders);
        EXPECT_EQ(made->isEnabled(), orders > 0);
        if (doc == docId) {
            // No text file: the text's columns are hidden; the storage ids fall back to the
            // document's id.
            EXPECT_TRUE(page.findChild<QPushButton *>(u"btnText"_s)->isHidden());
            EXPECT_EQ(made->model()->index(0, 0).data().toString(), u"O-17"_s);
            Shoot(*editor, u"agreement_history_page"_s, {960, 760});
            page.findChild<QPushButton *>(u"btnParams"_s)->click();
            ASSERT_NE(TranzitAgreementHistoryForm(), nullptr);
            EXPECT_EQ(TranzitAgreementHistoryForm()->windowTitle(), u"Не отослано, не получено"_s);
        }
    }
    // Closing the editor frees its pages, and the history page takes the window with it.
    EXPECT_EQ(TranzitAgreementHistoryForm(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AgreementHistoryTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
