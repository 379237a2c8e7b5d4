// The agreement pages on the body row of the agreement text page: the defaults an activation
// writes, the marks of what changed since the version before, the requisites' section numbers
// and the guarantors' panels, the subscription list's sides.

#include <transit/tranzit_base_view.h>
#include <transit/tranzit_pages.h>
#include <transit/trzt_agreement_requisites_page.h>
#include <transit/trzt_agreement_sell_page.h>
#include <transit/trzt_seller_buyer_frame.h>
#include <transit/trzt_strange_person_frame.h>
#include <transit/trzt_subscr_list_page.h>

#include "agreement_test_support.h"

#include <orders/edit_order.h>
#include <orders/edit_order_ruler.h>
#include <orders/order_view_list.h>
#include <shell/main_window.h>

#include <platform/core/exceptions.h>
#include <ui/tests/modal_dialog.h>
#include <ui/controls/difference_marks.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/exit_checked_edit.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::kInitiator;
using test::kReceiver;

class AgreementPagesTest : public test::AgreementVersionsTest
{
};

TEST_P(AgreementPagesTest, EveryKindShowsItsPagesAfterTheTextPage)
{
    const struct
    {
        int Descriptor;
        const char *Type;
        QStringList Pages;
        QStringList Captions;
    } cases[] = {
        {46003,
         "2SELL_RU",
         {u"TTrzt_Agreement_SellF"_s, u"TTrzt_Agreement_Sell2F"_s},
         {u"Предмет договора"_s, u"Реквизиты"_s}},
        {46004,
         "2SELL_CU",
         {u"TTrzt_Agreement_SellF"_s, u"TTrzt_Agreement_Sell2F"_s},
         {u"Предмет договора"_s, u"Реквизиты"_s}},
        {86,
         "2SELL4RU",
         {u"TTrzt_Agreement_Sell_2F"_s, u"TTrzt_Agreement_Sell2_2F"_s},
         {u"Предмет договора"_s, u"Реквизиты"_s}},
        {87,
         "2SELL4CU",
         {u"TTrzt_Agreement_Sell_2F"_s, u"TTrzt_Agreement_Sell2_2F"_s},
         {u"Предмет договора"_s, u"Реквизиты"_s}},
        {46005, "2LISTRU", {u"TTrzt_SubscrListF"_s}, {u"Подписной лист"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        const int docId = AddAgreementWithRow(c.Descriptor);
        const auto editor = Edit(docId);
        for (int i = 0; i < c.Pages.size(); ++i) {
            editor->ShowPage(2 + i);
            TfrmBaseOrderView *page = editor->Views()->GetView(2 + i);
            EXPECT_EQ(QString::fromLatin1(page->metaObject()->className()),
                      u"tarn::"_s + c.Pages.at(i));
            EXPECT_EQ(page->Caption(), c.Captions.at(i));
            // The page was renamed when it opened, and shows the text page's row.
            EXPECT_TRUE(page->objectName().endsWith(u'1')) << page->objectName().toStdString();
            Shoot(*editor,
                  u"agreement_"_s + QString::fromLatin1(c.Type) + u"_"_s + QString::number(i + 1),
                  {960, 760});
        }
    }
}

// The sale agreement's window as the program opens it, over the main window with its commands
// as the editor's buttons, and at 1,280×800: within the screen, every page whole across (no
// page scrolls sideways), each page's picture kept.
TEST_P(AgreementPagesTest, TheSaleAgreementFitsAClerksScreen)
{
    TfrmMain main;
    for (const int descriptor : {86, 87}) {
        SCOPED_TRACE(descriptor);
        const int docId = AddAgreementWithRow(descriptor);
        TEditOrderRuler ruler(test::ProgramOrderPages(), [&main] { return main.EditorHost(); });
        test::WhenModalShown([&](QDialog *shown) {
            auto &editor = *static_cast<TfrmEditOrder *>(shown);
            ASSERT_NE(editor.findChild<QWidget *>(u"btn_acSignDoc"_s), nullptr)
                << "the main window's commands";
            const QSize least = shown->minimumSizeHint().expandedTo(shown->minimumSize());
            EXPECT_LE(least.width(), 1280);
            EXPECT_LE(least.height(), 800);
            for (const QSize size : {shown->size(), QSize(1280, 800)}) {
                shown->resize(size.boundedTo(QSize(1280, 800)));
                EXPECT_LE(shown->width(), 1280);
                EXPECT_LE(shown->height(), 800);
                for (int i = 0; i < editor.Views()->Count(); ++i) {
                    editor.ShowPage(i);
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    QWidget *page = editor.Views()->GetView(i);
                    auto *box = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
                    ASSERT_NE(box, nullptr);
                    EXPECT_LE(page->width(), box->viewport()->width())
                        << page->metaObject()->className() << " at " << shown->width() << "x"
                        << shown->height();
                    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
                    if (size == QSize(1280, 800))
                        Shoot(*shown, u"sale_agreement_%1_page%2"_s.arg(descriptor).arg(i),
                              shown->size());
                }
            }
            shown->reject();
        });
        ruler.EditDocument(docId, false);
    }
}

TEST_P(AgreementPagesTest, ActivationWritesTheDefaultsOfTheAgreementsCurrency)
{
    const struct
    {
        int Descriptor;
        const char16_t *Currency;
        const char16_t *PropCurr;
        bool SettleLocked;
    } cases[] = {
        {46003, u"RUB", u"R", true},
        {86, u"RUB", u"R", true},
        {46004, u"USD", u"C", false},
        {87, u"USD", u"C", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Descriptor);
        const int docId = AddAgreementWithRow(c.Descriptor);
        // A currency entered by hand never survives an activation.
        Exec(u"update tranzit_doc_agr_sell set currency_deal = 'EUR', currency_settle = 'EUR' "
             "where tranzit_doc_id = :t"_s,
             {{u"t"_s, CurrentVersion(docId)}});
        {
            const auto editor = Edit(docId);
            editor->ShowPage(2);
            const QString currency = QString::fromUtf16(c.Currency);
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edCurrencyDeal"_s)->text(), currency);
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edCurrencySettle"_s)->text(), currency);
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edCurrencySettle"_s)->isReadOnly(),
                      c.SettleLocked);
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edQuantityType"_s)->text(), u"UNIT"_s);
            EXPECT_EQ(Control<QLineEdit>(*editor, u"PriceType"_s)->text(), u"ACTU"_s);
            // The parties of the transit registration fill empty parties.
            if (c.Descriptor == 46003 || c.Descriptor == 46004) {
                EXPECT_EQ(Control<QLineEdit>(*editor, u"edSellerCode"_s)->text(), kInitiator);
                EXPECT_EQ(Control<QLineEdit>(*editor, u"edBuyerName"_s)->text(), u"Соседи"_s);
            }
            ASSERT_TRUE(editor->Save(true));
        }
        EXPECT_EQ(Value(u"select prop_curr || currency_deal || currency_settle || qty_type || "
                        "price_type || with_deponent_code || dep_deponent_code from "
                        "tranzit_doc_agr_sell where tranzit_doc_id = :t"_s,
                        {{u"t"_s, CurrentVersion(docId)}})
                      .toString(),
                  QString::fromUtf16(c.PropCurr) + QString::fromUtf16(c.Currency).repeated(2) +
                      u"UNITACTU"_s + kInitiator + kReceiver);
    }
}

TEST_P(AgreementPagesTest, AReadOnlyAgreementGetsNoDefaults)
{
    const int docId = AddAgreementWithRow(46004, TDocStatus::dsSent);
    {
        const auto editor = Edit(docId);
        editor->ShowPage(2);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edCurrencyDeal"_s)->text(), QString());
        EXPECT_TRUE(Control<QLineEdit>(*editor, u"edSecPrice"_s)->isReadOnly());
    }
    EXPECT_EQ(Value(u"select count(*) from tranzit_doc_agr_sell where currency_deal is not null "
                    "or prop_curr is not null"_s)
                  .toInt(),
              0);
}

TEST_P(AgreementPagesTest, AmountsTakeNoMinusAndALateSettlementDateTurnsRed)
{
    const int docId = AddAgreementWithRow(46003);
    const auto editor = Edit(docId);
    editor->ShowPage(2);
    auto *price = Control<QLineEdit>(*editor, u"edSecPrice"_s);
    price->setFocus();
    QTest::keyClicks(price, u"-12"_s);
    EXPECT_EQ(price->text(), u"12"_s);
    auto &page = PageAt<TTrzt_Agreement_SellF>(*editor, 2);
    auto *date = Control<TqvtDBDateEdit>(*editor, u"ValueDate"_s);
    for (const auto &[day, color] :
         {std::pair{QDate::currentDate().addDays(-1), QColor(Qt::red)},
          std::pair{QDate::currentDate(), QColor(Qt::cyan)},
          std::pair{QDate::currentDate().addDays(3), QColor(Qt::cyan)}}) {
        date->SetDate(day);
        page.ValueDateExit();
        EXPECT_EQ(date->ReqColor(), color) << day.toString(Qt::ISODate).toStdString();
    }
}

TEST_P(AgreementPagesTest, TheControlsChangedSinceThePreviousVersionAreMarked)
{
    const struct
    {
        const char *Name;
        const char16_t *Agreed;
        bool TwoVersions;
        bool Marked;
    } cases[] = {
        {"a counter-offer", u"N", true, true},
        {"an agreed version", u"Y", true, false},
        {"the first version", u"N", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int docId = AddAgreementWithRow(46003);
        Exec(u"update tranzit_doc_agr_sell set price = 100, security_code = 'RU0001', "
             "agreed = :a where tranzit_doc_id = :t"_s,
             {{u"a"_s, QString::fromUtf16(c.Agreed)}, {u"t"_s, CurrentVersion(docId)}});
        if (c.TwoVersions)
            AddVersion(docId, u"price = 120"_s);
        const auto editor = Edit(docId);
        editor->ShowPage(2);
        auto *price = Control<QLineEdit>(*editor, u"edSecPrice"_s);
        EXPECT_EQ(ControlTag(price) == DifferenceMarkTag, c.Marked);
        if (c.Marked) {
            EXPECT_EQ(price->toolTip(), u"100"_s);
            Shoot(*editor, u"agreement_marked_counter_offer"_s, {960, 760});
        }
        // What both versions hold alike stays unmarked.
        EXPECT_NE(ControlTag(Control<QLineEdit>(*editor, u"edSecurityCode"_s)), DifferenceMarkTag);
    }
}

// The parties of a sale agreement with representatives, typed on the subject page as a clerk
// does: the seller represented by the counterparty (so acting on its own account, locked)
// which stands guarantor, the buyer representing itself on account of a client the directory
// knows by INN only. Saved, the body row holds them; reopened, the page shows them unchanged.
TEST_P(AgreementPagesTest, ThePartiesTypedOnTheSubjectPageAreSavedAndReopenedEqual)
{
    Exec(u"insert into trzt_contragents (trzt_contragent_id, inn, full_name, contragent_type) "
         "values (5, '7705000005', 'ООО Клиент', 'C')"_s);
    const int docId = AddAgreementWithRow(86);
    // A code or INN is taken as the clerk leaves the box.
    const auto typeAndLeave = [](QLineEdit *edit, const QString &text) {
        ASSERT_NE(edit, nullptr);
        Type(*edit, text);
        if (auto *checked = dynamic_cast<TExitCheckedEdit *>(edit))
            checked->CheckExit();
    };
    // Every box of both parties' frames as the clerk sees it: "name=text" and whether it
    // takes input, the guarantor boxes as checked or not.
    const auto shown = [](const TfrmEditOrder &editor) {
        QStringList boxes;
        for (const char16_t *frameName : {u"frmSellerProps", u"frmBuyerProps"}) {
            auto *frame =
                Control<TfrmTrzt_SellerORBuyerProps>(editor, QString::fromUtf16(frameName));
            const auto box = [&](const QWidget *edit, const QString &text, bool readOnly) {
                boxes << u"%1/%2/%3=%4%5"_s.arg(QString::fromUtf16(frameName),
                                                 edit->parentWidget()->objectName(),
                                                 edit->objectName(), text,
                                                 readOnly ? u" (locked)"_s : QString());
            };
            for (const QLineEdit *edit : frame->findChildren<QLineEdit *>())
                box(edit, edit->text(), edit->isReadOnly());
            for (const QPlainTextEdit *edit : frame->findChildren<QPlainTextEdit *>())
                box(edit, edit->toPlainText(), edit->isReadOnly());
            boxes << u"%1 guarantor=%2"_s.arg(QString::fromUtf16(frameName))
                         .arg(frame->findChild<QCheckBox *>(u"cbWithRepr"_s)->isChecked());
        }
        return boxes;
    };
    QStringList typed;
    {
        const auto editor = Edit(docId);
        editor->ShowPage(2);
        auto *seller = Control<TfrmTrzt_SellerORBuyerProps>(*editor, u"frmSellerProps"_s);
        auto *buyer = Control<TfrmTrzt_SellerORBuyerProps>(*editor, u"frmBuyerProps"_s);
        ASSERT_TRUE(seller && buyer);
        typeAndLeave(seller->findChild<QLineEdit *>(u"ceReprCodeWith"_s), kReceiver);
        typeAndLeave(seller->findChild<QLineEdit *>(u"edBaseOn"_s),
                     u"Доверенность № 5 от 01.12.2026"_s);
        seller->findChild<QCheckBox *>(u"cbWithRepr"_s)->click();
        typeAndLeave(buyer->findChild<QLineEdit *>(u"ceReprCodeWith"_s), kReceiver);
        typeAndLeave(buyer->OnAccountOf().findChild<QLineEdit *>(u"ceINN"_s), u"7705000005"_s);
        typeAndLeave(buyer->findChild<QLineEdit *>(u"edBaseOn"_s), u"Устав"_s);

        // The seller acts on its own account, which nobody may change; the buyer's client is
        // named from the directory.
        auto *sellerAccountOf = seller->OnAccountOf().findChild<QLineEdit *>(u"cePersonCode"_s);
        EXPECT_EQ(sellerAccountOf->text(), kInitiator);
        EXPECT_TRUE(sellerAccountOf->isReadOnly());
        EXPECT_EQ(buyer->OnAccountOf().findChild<QPlainTextEdit *>(u"edName"_s)->toPlainText(),
                  u"ООО Клиент"_s);
        typed = shown(*editor);
        Shoot(*editor, u"agreement_parties_typed"_s, {960, 900});
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Value(u"select with_deponent_code || '|' || with_represent_code || '|' || "
                    "with_represent || '|' || with_repr_deponent_fullname || '|' || "
                    "with_base_on || '|' || with_rep_deponent_code || '|' || "
                    "with_rep_deponent_name || '#' || dep_deponent_code || '|' || "
                    "dep_represent_code || '|' || coalesce(dep_represent, '-') || '|' || "
                    "dep_repr_inn || '|' || dep_repr_deponent_fullname || '|' || dep_base_on "
                    "|| '|' || coalesce(dep_rep_deponent_code, '-') from tranzit_doc_agr_sell "
                    "where tranzit_doc_id = :t"_s,
                    {{u"t"_s, CurrentVersion(docId)}})
                  .toString(),
              kInitiator + u"|"_s + kReceiver + u"|"_s + kInitiator +
                  u"|Наш депозитарий|Доверенность № 5 от 01.12.2026|"_s + kReceiver +
                  u"|Соседи#"_s + kReceiver + u"|"_s + kReceiver +
                  u"|-|7705000005|ООО Клиент|Устав|-"_s);
    {
        const auto editor = Edit(docId);
        editor->ShowPage(2);
        EXPECT_EQ(shown(*editor), typed);
        // Opening changed nothing: the stored names were not blanked on the way in.
        EXPECT_FALSE(editor->IsModified());
    }
}

TEST_P(AgreementPagesTest, SectionNumbersFollowTheKindAndTheSide)
{
    TTrzt_Agreement_Sell2F plain;
    TTrzt_Agreement_Sell2_2F guaranteed;
    const struct
    {
        TAgrSide Side;
        const char16_t *Plain[2];      // rouble, currency
        const char16_t *Guaranteed[2]; // rouble, currency
    } cases[] = {
        {TAgrSide::asClearing, {u"7", u"10"}, {u"7", u"12"}},
        {TAgrSide::asSeller, {u"8", u"11"}, {u"8", u"13"}},
        {TAgrSide::asBuyer, {u"9", u"12"}, {u"9", u"14"}},
        {TAgrSide::asSellerGuarantor, {u"-", u"-"}, {u"10", u"15"}},
        {TAgrSide::asBuyerGuarantor, {u"-", u"-"}, {u"11", u"16"}},
        {TAgrSide::asSide1, {u"-", u"-"}, {u"-", u"-"}},
    };
    for (const auto &c : cases)
        for (const bool currency : {false, true}) {
            QString number = u"-"_s;
            plain.GetSectionNumber(currency, c.Side, number);
            EXPECT_EQ(number, QString::fromUtf16(c.Plain[currency])) << int(c.Side);
            number = u"-"_s;
            guaranteed.GetSectionNumber(currency, c.Side, number);
            EXPECT_EQ(number, QString::fromUtf16(c.Guaranteed[currency])) << int(c.Side);
        }
}

TEST_P(AgreementPagesTest, GuarantorPanelsShowOnlyTheNamedGuarantors)
{
    const struct
    {
        const char *Name;
        const char16_t *Seller;
        const char16_t *Buyer;
    } cases[] = {
        {"none", u"", u""},
        {"the seller's", u"DEP000000003", u""},
        {"both", u"DEP000000003", u"DEP000000004"},
    };
    int plainHeight = 0;
    {
        const int docId = AddAgreementWithRow(46003);
        const auto editor = Edit(docId);
        editor->ShowPage(3);
        plainHeight = editor->Views()->GetView(3)->sizeHint().height();
    }
    int previousHeight = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int docId = AddAgreementWithRow(86);
        Exec(u"update tranzit_doc_agr_sell set with_rep_deponent_code = :s, "
             "dep_rep_deponent_code = :b, prop_curr = 'R' where tranzit_doc_id = :t"_s,
             {{u"s"_s, QString::fromUtf16(c.Seller)},
              {u"b"_s, QString::fromUtf16(c.Buyer)},
              {u"t"_s, CurrentVersion(docId)}});
        const auto editor = Edit(docId);
        editor->ShowPage(3);
        TfrmBaseOrderView *page = editor->Views()->GetView(3);
        EXPECT_EQ(!page->findChild<QWidget *>(u"pnWithRepr"_s)->isHidden(), *c.Seller != 0);
        EXPECT_EQ(!page->findChild<QWidget *>(u"pnDepRepr"_s)->isHidden(), *c.Buyer != 0);
        const int height = page->sizeHint().height();
        if (*c.Seller == 0)
            EXPECT_EQ(height, plainHeight);
        else
            EXPECT_GT(height, previousHeight);
        previousHeight = height;
        EXPECT_EQ(page->findChild<QGroupBox *>(u"gbClearOrgProp"_s)->title(),
                  u" 7. Реквизиты Клиринговой Организации"_s);
    }
}

TEST_P(AgreementPagesTest, AGuarantorsRequisitesAreSavedWithThePage)
{
    // The seller's guarantor has one rouble entry in the directory, which its frame takes.
    Exec(u"insert into trzt_contragents (trzt_contragent_id, person_code, inn, contragent_type, "
         "location, address) values (3, 'DEP000000003', '7700000003', 'D', 'Тверь', "
         "'ул. Гарантийная, 3')"_s);
    Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, proper_cod, "
         "pay_name, inn) values (7, 3, 'DO', 'R', 'GAR1', 'Гарант полностью', '7700000003')"_s);
    const int docId = AddAgreementWithRow(86);
    Exec(u"update tranzit_doc_agr_sell set with_rep_deponent_code = 'DEP000000003', "
         "prop_curr = 'R' where tranzit_doc_id = :t"_s,
         {{u"t"_s, CurrentVersion(docId)}});
    {
        const auto editor = Edit(docId);
        editor->ShowPage(3);
        TfrmBaseOrderView *page = editor->Views()->GetView(3);
        EXPECT_TRUE(page->IsModified());
        ASSERT_TRUE(editor->Save(true));
        EXPECT_FALSE(page->IsModified());
    }
    EXPECT_EQ(Value(u"select seller_or_buyer || proper_cod || pay_name from trzt_agr_r_prop "
                    "where tranzit_doc_id = :t and seller_or_buyer = 'G'"_s,
                    {{u"t"_s, CurrentVersion(docId)}})
                  .toString(),
              u"GGAR1Гарант полностью"_s);
    EXPECT_EQ(Value(u"select with_rep_address from tranzit_doc_agr_sell where tranzit_doc_id = "
                    ":t"_s,
                    {{u"t"_s, CurrentVersion(docId)}})
                  .toString(),
              u"ул. Гарантийная, 3"_s);
}

TEST_P(AgreementPagesTest, ASubscriptionListNamesItsSidesFromTheRegistration)
{
    Exec(u"insert into trzt_contragents (trzt_contragent_id, person_code, inn, contragent_type, "
         "location, address) values (1, 'DEP000000002', '7700000002', 'D', 'Москва', "
         "'ул. Соседняя, 2')"_s);
    // The neighbour's only rouble requisites in the directory.
    Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, proper_cod, "
         "pay_name, inn) values (5, 1, 'DO', 'R', 'BP1', 'Соседи полностью', '7700000002')"_s);
    const int docId = AddAgreementWithRow(46005);
    {
        const auto editor = Edit(docId);
        editor->ShowPage(2);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edSide2Address"_s)->text(), u"ул. Соседняя, 2"_s);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edSide2Location"_s)->text(), u"Москва"_s);
        EXPECT_TRUE(Control<QLineEdit>(*editor, u"edSide1Address"_s)->isReadOnly());
        auto &page = PageAt<TTrzt_SubscrListF>(*editor, 2);
        // Each side's requisites follow its own person: the neighbour's only entry is taken
        // for side 2, side 1 (ourselves, without entries) has none.
        const auto memo = [&](const char *frame) {
            return page.findChild<QWidget *>(QString::fromLatin1(frame))
                ->findChild<QPlainTextEdit *>(u"mmBankProps"_s)
                ->toPlainText();
        };
        EXPECT_TRUE(memo("Side2BankPropsF").startsWith(u"3.5.1 Полное наименование: Соседи"_s))
            << memo("Side2BankPropsF").toStdString();
        EXPECT_EQ(memo("Side1BankPropsF"), u"Реквизиты не указаны"_s);
        Type(*Control<QLineEdit>(*editor, u"edSide1ReprCode"_s), kReceiver);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edSide1ReprName"_s)->text(), u"Соседи"_s);
        Type(*Control<QLineEdit>(*editor, u"edSide1ReprCode"_s), u"DEP000000009"_s);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edSide1ReprName"_s)->text(), QString());
        Type(*Control<QLineEdit>(*editor, u"edSide1ReprCode"_s), kReceiver);
        Type(*Control<QLineEdit>(*editor, u"edSide1BaseOn"_s), u"Устав"_s);
        Shoot(*editor, u"agreement_subscription_list"_s, {960, 760});
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Value(u"select seller_or_buyer || proper_cod from trzt_agr_r_prop where "
                    "proper_cod is not null"_s)
                  .toString(),
              u"2BP1"_s);
    EXPECT_EQ(Value(u"select side1_deponent_code || '|' || side2_deponent_code || '|' || "
                    "side1_represent_name || '|' || side1_base_on || '|' || side2_location "
                    "from trzt_subscrlist"_s)
                  .toString(),
              kInitiator + u"|"_s + kReceiver + u"|Соседи|Устав|Москва"_s);
}

TEST_P(AgreementPagesTest, APageWithoutTheTextPageRefusesToOpen)
{
    const int docId = AddAgreementWithRow(46003);
    TOrderViewList views;
    TTrzt_Agreement_SellF page;
    page.SetViews(&views);
    try {
        page.Open(docId);
        ADD_FAILURE() << "opened";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Форма \"trz_agr_text\" не найдена"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AgreementPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
