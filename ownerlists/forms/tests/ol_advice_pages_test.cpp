/*
 * Checks the notice pages of a corporate action on SQLite and PostgreSQL, from stored rows to
 * displayed texts. The fixture seeds display values, AddNotice and AddRest insert documents and
 * balances, and OpenPage builds a page with its own parameter store and loads it. Tests then read
 * grids, panels, captions and stored parameters, and save pictures of shown pages to prove that
 * something was drawn. Rows must be inserted before the page opens, as the tests compare what Open
 * loaded. The registration test at the end uses no database.
 */
#include <ownerlists/forms/ol_advice_pages.h>
#include <ownerlists/lookups/corp_action_lookups.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/settings/param_store.h>
#include <orders/order_editor_factory.h>
#include <tests/support/qt_printers.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/table_widget_texts.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Notices of a corporate action as the exchange stores them, each opened in its page with the
// editor's parameter store.
class OwnerListNoticePages : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one must stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        // Cleared before and again after each test, so that a notice remembered from one database
        // cannot answer for a document with the same id in the next.
        ClearLastAdviceCache();
        m_host.resize(1000, 760);
        // The profit templates cover different cases: type 1 has a place for number and date, type
        // 2 for the number alone, type 3 has more places than values, and type 4 has a "%" that is
        // no place at all. Type 9, used below, is left out on purpose to have no template.
        Exec(u"insert into display_values (group_id, field_name, field_value, display_value) "
             "values ('OL', 'provision', 'M', 'Список предоставляется'), "
             "('OL', 'profit_typ', '1', '%s от %s'), ('OL', 'profit_typ', '2', '%s'), "
             "('OL', 'profit_typ', '3', '%d%n%s%s%s'), ('OL', 'profit_typ', '4', '100% через ЖВТ')"_s);
    }
    void TearDown() override
    {
        ClearLastAdviceCache();
        DocStoreTest::TearDown();
    }

    // A notice document with its ol_advice row; reference and kind as given.
    int AddNotice(const QString &kind, const QString &reference = u"CA-1"_s,
                  const QString &supplement = {})
    {
        const int docId = AddDoc(TDocType::dtOLAdvice, TDocStatus::dsUnknown);
        // Each notice belongs to corporate action 1, and an empty kind or supplement is stored as
        // null, not as an empty string. The date 2024-04-20 is stored even without a supplement
        // number, so the tests also show that the date alone does not make a notice supplementary.
        Exec(u"insert into ol_advice (doc_id, provision, corp_action_id, report_id, reference, "
             "corp_add_t, issuer_cod, issuer_nam, c_t_code, c_t_name, fixing_dat, outer_refe, "
             "r_d_code, r_d_name, add_rep_no, add_rep_da, add_info, registrar, meet_date, "
             "coupon_no, div_period) values (:d, 'M', 1, :d, :r, :k, 'ISS1', 'ПАО «Эмитент»', "
             "'INTR', 'Выплата купонного дохода', '2024-05-01 00:00:00', 'EXT-9', 'MAND', "
             "'Обязательный', :s, '2024-04-20 00:00:00', 'Сведения о выплате', 'АО «Регистратор»', "
             "'2024-06-10 00:00:00', '7', '2023 год')"_s,
             {{u"d"_s, docId},
              {u"r"_s, reference},
              {u"k"_s, kind.isEmpty() ? QVariant() : QVariant(kind)},
              {u"s"_s, supplement.isEmpty() ? QVariant() : QVariant(supplement)}});
        // The document id doubles as the security's key, which keeps keys distinct when one test
        // adds several notices.
        Exec(u"insert into ol_advice_secur (ol_secur_id, doc_id, security_c, isin_code, "
             "state_regi, short_name) values (:d, :d, 'BOND1', 'RU000A0JX0J2', '4B02-01-00001-A', "
             "'Облигации серии 01')"_s,
             {{u"d"_s, docId}});
        return docId;
    }

    // The page has two holders, the returned pointer and its Qt parent. That is sound because the
    // pointer is a local of the test and goes first: a destroyed widget removes itself from its
    // parent, and m_host lives until the fixture ends. The parameter store must be in place, with
    // DocID set, before Open runs.
    template <class TPage> std::unique_ptr<TPage> OpenPage(int docId)
    {
        auto page = std::make_unique<TPage>(&m_host);
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, docId);
        page->SetOwnParams(std::move(params));
        page->resize(m_host.size());
        page->Open(docId);
        return page;
    }

    // Builds the insert from the map: each key serves as column name and as bind name, so a key
    // must be a real column and must not be "id", "d" or "t", which are taken. With {rest: 10} the
    // columns become "ol_rest_id, doc_id, rest_type, rest" and the places ":id, :d, :t, :rest".
    void AddRest(int id, int docId, const QString &type, const QVariantMap &values)
    {
        QVariantMap binds = values;
        binds[u"id"_s] = id;
        binds[u"d"_s] = docId;
        binds[u"t"_s] = type;
        QStringList columns{u"ol_rest_id"_s, u"doc_id"_s, u"rest_type"_s};
        QStringList places{u":id"_s, u":d"_s, u":t"_s};
        // Runs over the caller's map, not over binds, which by now also holds the three fixed
        // names; those would otherwise be listed as columns too.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns << it.key();
            places << u":"_s + it.key();
        }
        Exec(u"insert into ol_advice_rests (%1) values (%2)"_s.arg(columns.join(u", "_s),
                                                                    places.join(u", "_s)),
             binds);
    }

    // Never shown itself, so its child pages never count as visible. The tests therefore ask
    // isHidden(), which tells whether a widget was hidden explicitly, and not isVisible().
    QWidget m_host;
    test::TShotFolder m_shots;
};

// The panels follow the kind of corporate action; the page's height is the top panel and the
// shown panels; a supplement shows its panel and kind; the page stores the notice's parameters.
TEST_P(OwnerListNoticePages, TheTitleShowsThePanelsOfItsKind)
{
    using P = TfrmOLAdviceTitle;
    // Kinds 1, 2 and 3 each open one panel, and a null kind opens none of the three. The
    // supplement number is given in the dividends case alone, so the other cases check the main
    // notice's wording.
    const struct
    {
        const char *name;
        QString kind;
        QString supplement;
        bool coupon, meeting, dividends;
    } cases[] = {
        {"coupon", u"1"_s, {}, true, false, false},
        {"meeting", u"2"_s, {}, false, true, false},
        {"dividends", u"3"_s, u"77"_s, false, false, true},
        {"none", {}, {}, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddNotice(c.kind, u"CA-%s"_s, c.supplement);
        auto page = OpenPage<TfrmOLAdviceTitle>(docId);
        EXPECT_EQ(page->Caption(), u"Уведомление"_s);
        const auto *securities = page->findChild<QTableWidget *>(u"grSecurities"_s);
        ASSERT_EQ(securities->rowCount(), 1);
        EXPECT_EQ(test::RowTexts(*securities, 0), (QStringList{u"BOND1"_s, u"RU000A0JX0J2"_s,
                                                         u"4B02-01-00001-A"_s,
                                                         u"Облигации серии 01"_s}));
        EXPECT_TRUE(page->PanelShown(P::pnAddInfo));
        EXPECT_EQ(page->PanelShown(P::pnCoupon), c.coupon);
        EXPECT_EQ(page->PanelShown(P::pnMeeting), c.meeting);
        EXPECT_EQ(page->PanelShown(P::pnDividends), c.dividends);
        EXPECT_EQ(page->findChild<QGroupBox *>(u"pnMeeting"_s)->isHidden(), !c.meeting);
        // The additional information panel is counted in all cases, the other three only when
        // shown. For "coupon" the sum is top + pnAddInfo + pnCoupon; for "none" it stops after the
        // first two.
        int expected = page->findChild<QWidget *>(u"pnTop"_s)->sizeHint().height() +
                       page->PanelHeight(P::pnAddInfo);
        for (const auto &[panel, shown] :
             {std::pair{P::pnCoupon, c.coupon}, {P::pnMeeting, c.meeting}, {P::pnDividends, c.dividends}})
            expected += shown ? page->PanelHeight(panel) : 0;
        EXPECT_EQ(page->ContentHeight(), expected);

        const bool supplement = !c.supplement.isEmpty();
        EXPECT_EQ(page->findChild<QLineEdit *>(u"edKind"_s)->text(),
                  supplement ? u"Дополнительное"_s : u"Основное"_s);
        EXPECT_EQ(page->findChild<QLabel *>(u"lbSupplement"_s)->isHidden(), !supplement);
        if (supplement) {
            EXPECT_EQ(page->findChild<QLabel *>(u"lbSupplement"_s)->text(),
                      u"В дополнение к уведомлению ЖВТ № 77 от 20.04.2024"_s);
        }
        // A "%s" of the stored reference shows as it stands.
        EXPECT_EQ(page->CaptionFrame().ReferenceText(),
                  u"Референс корпоративного действия ЖВТ № CA-%s (внешний референс № EXT-9)"_s);
        EXPECT_EQ(page->Params()->GetInt(u"AdviceDocID"_s), docId);
        EXPECT_EQ(page->Params()->GetStr(u"Reference"_s), u"CA-%s"_s);
        EXPECT_EQ(page->Params()->GetStr(u"OuterReference"_s), u"EXT-9"_s);
        EXPECT_EQ(page->Params()->GetStr(u"CorpActionCode"_s), u"INTR"_s);
        EXPECT_EQ(page->Params()->GetStr(u"DocNum"_s), u"1"_s);
        // One picture is enough here, and the meeting case supplies it.
        if (c.kind == u"2"_s) {
            page->show();
            EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_advice_title"_s)));
        }
        page->Close();
    }
}

// A corporate action's title page shows its newest notice and stores the action.
TEST_P(OwnerListNoticePages, ACorporateActionShowsItsNewestNotice)
{
    const int older = AddNotice(u"1"_s, u"OLD"_s);
    const int newer = AddNotice(u"2"_s, u"NEW"_s);
    const int action = AddDoc(TDocType::dtCorpAct, TDocStatus::dsUnknown);
    Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values (1, :d, 'NEW')"_s,
         {{u"d"_s, action}});
    // The test depends on later documents getting higher ids, so this is asserted before "newest"
    // is judged. Both notices carry action id 1; they differ in reference and kind, and kind 2 is
    // what lets the meeting panel below prove which one was loaded.
    ASSERT_LT(older, newer);
    auto page = OpenPage<TfrmOLAdviceTitle>(action);
    EXPECT_EQ(page->Params()->GetInt(u"AdviceDocID"_s), newer);
    EXPECT_EQ(page->Params()->GetInt(u"CorpActionID"_s), 1);
    EXPECT_EQ(page->Params()->GetStr(u"Reference"_s), u"NEW"_s);
    EXPECT_TRUE(page->PanelShown(TfrmOLAdviceTitle::pnMeeting));

    // The other pages read the notice the title page stored.
    auto rests = std::make_unique<TfrmOLAdviceList>(&m_host);
    // Takes the title page's store by pointer instead of a store of its own as in OpenPage. The
    // list is declared after the title page and so is destroyed before the page that holds the
    // store. Open gets the action's id, not the notice's.
    rests->SetParams(page->Params());
    rests->Open(action);
    EXPECT_EQ(rests->CaptionFrame().ReferenceText(),
              u"Референс корпоративного действия ЖВТ № NEW (внешний референс № EXT-9)"_s);
    EXPECT_EQ(rests->Caption(), u"Зарегистрированный в ЖВТ список"_s);
    // The caption frame alone keeps its own height at the top; the room below stays empty.
    rests->resize(m_host.size());
    rests->show();
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*rests, u"ol_advice_list"_s)));
    const TframeOLAdviceCaption &caption = rests->CaptionFrame();
    EXPECT_EQ(caption.geometry().top(), 0);
    EXPECT_EQ(caption.height(), caption.sizeHint().height());
}

// The balances: the profit type's text is a template filled by position (any other "%" shows
// as it stands); the title's time; only the grids with rows show.
TEST_P(OwnerListNoticePages, TheBalancesFillTheProfitTemplateAndShowOnlyGridsWithRows)
{
    // A time of "0" and a missing time both read as the end of the operating day, while "15:30" is
    // appended as it stands. Without a valid date the time is ignored too, as the last row shows.
    const struct
    {
        const char *name;
        QDate fDate;
        QString tfDate;
        QString title;
    } titles[] = {
        {"zero", QDate(2024, 4, 30), u"0"_s, u"Остатки по ценным бумагам по состоянию на 30.04.2024 (на конец операционного дня)"_s},
        {"none", QDate(2024, 4, 30), {}, u"Остатки по ценным бумагам по состоянию на 30.04.2024 (на конец операционного дня)"_s},
        {"time", QDate(2024, 4, 30), u"15:30"_s, u"Остатки по ценным бумагам по состоянию на 30.04.2024 15:30"_s},
        // No balances (or no date): no moment to name.
        {"no date", QDate(), {}, u"Остатки по ценным бумагам"_s},
        {"no date, a time", QDate(), u"15:30"_s, u"Остатки по ценным бумагам"_s},
    };
    for (const auto &t : titles) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(AdviceRestsTitle(t.fDate, t.tfDate), t.title);
    }

    const int docId = AddNotice(u"1"_s);
    // Each row has number N5 and date 02.04.2024, used up in that order. In type 3, "%d%n%s%s%s",
    // the number goes to "%d", "%n" stays, the first "%s" takes the date and the last two stay
    // because no value is left: "N5%n02.04.2024%s%s".
    const struct
    {
        QString profitType;
        QString text;
    } profits[] = {
        {u"1"_s, u"N5 от 02.04.2024"_s},
        {u"2"_s, u"N5"_s},
        {u"3"_s, u"N5%n02.04.2024%s%s"_s},
        {u"4"_s, u"100% через ЖВТ"_s},
        {u"9"_s, {}},
    };
    int id = 1;
    for (const auto &p : profits) {
        // The same counter numbers the row and its account, ML0001 to ML0005, so ordering by
        // either keeps the rows in the table's order, which the comparison by index below relies
        // on.
        const int rowId = id++;
        AddRest(rowId, docId, u"1"_s,
                {{u"depo_acc_c"_s, u"ML000%1"_s.arg(rowId)},
                 {u"security_c"_s, u"SEC1"_s},
                 {u"rest"_s, 10},
                 {u"f_date"_s, u"2024-04-30 00:00:00"_s},
                 {u"tf_date"_s, u"0"_s},
                 {u"profit_typ"_s, p.profitType},
                 {u"doc_num"_s, u"N5"_s},
                 {u"doc_date"_s, u"2024-04-02 00:00:00"_s}});
    }
    auto page = OpenPage<TfrmOLAdviceRest>(docId);
    EXPECT_EQ(page->Caption(), u"Остатки ЦБ"_s);
    // Has to be fatal: the loop uses the grid's row number as an index into profits, and a surplus
    // row would read past its end.
    ASSERT_EQ(page->Grid(1).rowCount(), int(std::size(profits)));
    for (int row = 0; row < page->Grid(1).rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(test::RowTexts(page->Grid(1), row).last(), profits[row].text);
    }
    // The rows were stored with date 2024-04-30 and time "0", which is the first case of the
    // titles table.
    EXPECT_EQ(page->GridTitle(1), titles[0].title);
    for (int type = 2; type <= 5; ++type)
        EXPECT_TRUE(page->findChild<QGroupBox *>(u"pnRest%1"_s.arg(type))->isHidden()) << type;
    page->show();
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_advice_rest"_s)));

    // Rows of types 2 and 4 show their grids with their composed texts.
    AddRest(20, docId, u"2"_s,
            {{u"depo_acc_c"_s, u"ML0002"_s}, {u"security_c"_s, u"SEC1"_s}, {u"rest"_s, 3},
             {u"display_va"_s, u"Залог"_s}, {u"contr_d_id"_s, u"15%s"_s},
             {u"create_dat"_s, u"2024-03-03 00:00:00"_s}, {u"reg_no"_s, u"R1"_s}});
    // Type 4 composes its order text from number and date, 44 and 2024-03-04. The next row has
    // neither and must leave the cell empty rather than show a bare "№".
    AddRest(21, docId, u"4"_s,
            {{u"depo_acc_c"_s, u"ML0002"_s}, {u"security_c"_s, u"SEC1"_s},
             {u"contr_d_id"_s, u"44"_s}, {u"create_dat"_s, u"2024-03-04 00:00:00"_s},
             {u"quantity"_s, 2}});
    AddRest(22, docId, u"4"_s, {{u"depo_acc_c"_s, u"ML0003"_s}, {u"security_c"_s, u"SEC1"_s}});
    // Opened anew because the first page was loaded before these rows existed.
    auto second = OpenPage<TfrmOLAdviceRest>(docId);
    EXPECT_FALSE(second->findChild<QGroupBox *>(u"pnRest2"_s)->isHidden());
    EXPECT_TRUE(second->findChild<QGroupBox *>(u"pnRest3"_s)->isHidden());
    EXPECT_FALSE(second->findChild<QGroupBox *>(u"pnRest4"_s)->isHidden());
    // The number "15%s" looks like a template place and must come through unchanged, which shows
    // that stored values are not themselves filled in.
    EXPECT_EQ(test::RowTexts(second->Grid(2), 0).last(), u"Залог , исх. № 15%s от 03.03.2024, рег. № R1"_s);
    EXPECT_EQ(test::RowTexts(second->Grid(4), 0).at(3), u"№ 44 от 04.03.2024"_s);
    EXPECT_EQ(test::RowTexts(second->Grid(4), 1).at(3), QString()) << "no order without its number";
}

// The format's requirement codes in words; an unknown code is empty.
TEST_P(OwnerListNoticePages, TheFormatNamesTheRequirementCodes)
{
    // Letter case matters: "M" has a text, while "m" is as unknown as "X". The last entry is an
    // empty code, stored below as null.
    const struct
    {
        QString code;
        QString text;
    } codes[] = {
        {u"M"_s, u"Обязательно"_s}, {u"B"_s, u"В блоке обязательно"_s}, {u"D"_s, u"Желательно"_s},
        {u"O"_s, u"Необязат."_s},  {u"N"_s, u"Запрещено"_s},            {u"X"_s, {}},
        {u"m"_s, {}},              {{}, {}},
    };
    const int docId = AddNotice(u"1"_s);
    int id = 1;
    for (const auto &c : codes) {
        EXPECT_EQ(AdviceRequirementText(c.code), c.text) << c.code.toStdString();
        // The tested code goes into the first and last of the four requirement columns, with fixed
        // "M" and "N" between them, so swapped columns would show. For "D" the grid must read
        // "Желательно", "Обязательно", "Запрещено", "Желательно".
        Exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
             "jury_res, pers_res, jury_nres, pers_nres) values (:id, :d, 'Владелец', :f, :c, 'M', "
             "'N', :c)"_s,
             {{u"id"_s, id++}, {u"d"_s, docId}, {u"f"_s, QString(u"Поле "_s + c.code)},
              {u"c"_s, c.code.isEmpty() ? QVariant() : QVariant(c.code)}});
    }
    auto page = OpenPage<TfrmOLAdviceFormat>(docId);
    EXPECT_EQ(page->Caption(), u"Формат списка"_s);
    ASSERT_EQ(page->Grid().rowCount(), int(std::size(codes)));
    for (int row = 0; row < page->Grid().rowCount(); ++row) {
        const auto &c = codes[row];
        // The empty code leaves "Поле " with a trailing space, which the grid shows without it;
        // hence the trim on the expected side. The block name, inserted ahead of the field name,
        // is expected in the last column.
        EXPECT_EQ(test::RowTexts(page->Grid(), row),
                  (QStringList{QString(u"Поле "_s + c.code).trimmed(), c.text, u"Обязательно"_s, u"Запрещено"_s, c.text,
                               u"Владелец"_s}))
            << row;
    }
    page->show();
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_advice_format"_s)));
}

// The requisites of the current row: rouble for no currency or RUB, else currency.
TEST_P(OwnerListNoticePages, TheRequisitesFollowTheCurrencyOfTheRow)
{
    const int docId = AddNotice(u"1"_s);
    Exec(u"insert into ol_advice_reqv (ol_reqv_id, doc_id, depo_acc_c, pay_name, bank_name, "
         "pay_accoun, currency_c, bik, swift) values "
         "(1, :d, 'ML0001', 'Иванов И.И.', 'Банк', '40817810000000000001', null, '044525000', null), "
         "(2, :d, 'ML0002', 'Петров П.П.', 'Банк', '40817810000000000002', 'RUB', '044525000', null), "
         "(3, :d, 'ML0003', 'Smith', 'Bank', 'GB00000000000001', 'USD', null, 'BANKGB22')"_s,
         {{u"d"_s, docId}});
    auto page = OpenPage<TfrmOLAdviceReqv>(docId);
    EXPECT_EQ(page->Caption(), u"Банковские реквизиты"_s);
    ASSERT_EQ(page->Grid().rowCount(), 3);
    for (const auto &[row, rouble] : {std::pair{0, true}, {1, true}, {2, false}}) {
        // Moving the current cell is all that happens between the checks, so the requisites panel
        // must follow the selection without a reload. Row 0 has a null currency, row 1 RUB and row
        // 2 USD.
        page->Grid().setCurrentCell(row, 0);
        EXPECT_EQ(page->RoubleShown(), rouble) << row;
        EXPECT_EQ(page->CurrencyShown(), !rouble) << row;
    }
    page->show();
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_advice_reqv_currency"_s)));
    // The loop ended on the USD row, so the first row is selected again to get a picture of the
    // rouble panel.
    page->Grid().setCurrentCell(0, 0);
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_advice_reqv"_s)));
}

// A notice of consent goes only for a list of type VOLU; the reference picks the corporate
// action whose id the row keeps.
TEST_P(OwnerListNoticePages, AConsentNoticeIsSavedOnlyForAVoluntaryList)
{
    Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, in_use) "
         "values ('EVNT', 'TEND', 'TEND', 'Добровольное предложение', 'Y')"_s);
    // The three actions share the event code TEND and differ in list type: VOLU, MAND and null.
    // The outcome of the save check can thus come only from the list type.
    Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference, corp_action_code, "
         "r_d_code, issuer_nam) values (1, 900, 'VOL1', 'TEND', 'VOLU', 'ПАО «Эмитент»'), "
         "(2, 901, 'MAN1', 'TEND', 'MAND', 'ПАО «Эмитент»'), (3, 902, 'NONE1', 'TEND', null, null)"_s);
    const struct
    {
        const char *name;
        QString reference;
        int corpActionId;
        QString warning;
    } cases[] = {
        {"voluntary", u"VOL1"_s, 1, {}},
        {"empty", u"NONE1"_s, 3,
         u"Не определен тип списка КД. Отправка Уведомления о согласии, возможна только для "
         "списка типа VOLU."_s},
        {"other", u"MAN1"_s, 2,
         u"Для КД с типом списка MAND не требуется отправка Уведомления о согласии, которое "
         "отправляется только для списка типа VOLU."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Created afresh for each case, so the messages compared below are those of this case
        // alone.
        test::ScopedScriptedMessages messages;
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
        auto page = OpenPage<TfrmAsAdviceView>(docId);
        TfrmBaseOrderView::ShowOrderView(*page);
        EXPECT_EQ(page->Caption(), u"Уведомление"_s);
        page->ReferenceEdit().setText(c.reference);
        page->ReferenceEdit().UpdateName();
        // The id is stored for refused lists as well: choosing a reference is allowed for each
        // type, and the refusal comes only when saving is checked.
        EXPECT_EQ(page->FieldText(u"corp_action_id"_s), QString::number(c.corpActionId));
        QString reason;
        // A refusal must reach both ways out: the reason handed back to the caller and one message
        // shown to the user, with the same text. For VOL1 both stay empty.
        EXPECT_EQ(page->CanSave(reason), c.warning.isEmpty());
        EXPECT_EQ(reason, c.warning);
        EXPECT_EQ(messages->Shown(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        if (c.corpActionId == 1) {
            page->show();
            EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"as_advice"_s)));
        }
        page->Close();
    }
}

// Every page code has its class, and registering again (the composition runs more than once in
// its tests) neither doubles an entry nor asks the user anything.
TEST(OwnerListNoticeRegistration, EveryPageCodeHasItsClassOnce)
{
    test::ScopedScriptedMessages messages;
    RegisterOwnerListAdvicePages();
    // Taken after a first registration, so the comparison holds whether or not the shared factory
    // was already filled by something else. A second run that added, dropped or reordered a code
    // would change the list.
    const QStringList uids = OrderEditorFactory().UIDs();
    RegisterOwnerListAdvicePages();
    EXPECT_EQ(OrderEditorFactory().UIDs(), uids);
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u"; "_s).toStdString();
    const struct
    {
        QString uid;
        QString className;
    } pages[] = {
        {u"ol_advice_title"_s, u"TfrmOLAdviceTitle"_s}, {u"ol_advice_rest"_s, u"TfrmOLAdviceRest"_s},
        {u"ol_advice_reqv"_s, u"TfrmOLAdviceReqv"_s},   {u"ol_advice_format"_s, u"TfrmOLAdviceFormat"_s},
        {u"ol_advice_list"_s, u"TfrmOLAdviceList"_s},   {u"AsAdvice"_s, u"TfrmAsAdviceView"_s},
    };
    for (const auto &p : pages) {
        const TOrderViewClass *found = OrderEditorFactory().Find(p.uid);
        // Fatal, because the next line reads the class name through the pointer.
        ASSERT_NE(found, nullptr) << p.uid.toStdString();
        EXPECT_EQ(found->ClassName, p.className);
    }
}

// Runs each parameterised test above once per database, with the database kind in the test's name.
// The registration test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListNoticePages,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
