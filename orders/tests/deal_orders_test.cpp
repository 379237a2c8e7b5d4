// The deal orders 16/2, 16/3 and 17/x as a user makes them, on both databases: each type's
// version 4 made in the new-document dialog and a version-1 document of each layout, filled,
// saved and reopened; the deal questionnaire on the same order170 row; what each type and
// version shows and checks; the additional information of 16/2 and 16/3; the agreement
// button.

#include "order_fill_tables.h"
#include "order_page_fixture.h"

#include <orders/edit_order.h>
#include <orders/order_body_table.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <orders/pages/add_info170.h>
#include <orders/pages/ank_of_deal_view.h>
#include <orders/pages/order170_views.h>
#include <orders/sec_list.h>
#include <orders/sec_list_table.h>
#include <ui/grid/filtered_grid.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/transit_services.h>
#include <platform/core/exceptions.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/qvt_lookup_combo.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::TOrderCase;
using test::TOrderEntry;
using test::TShotFolder;

namespace {

// Each of the two parties has its own depo account, and both use the same section. Only
// DEP000000002 is added by this fixture's SetUp.
constexpr char16_t kDealOwn[] = u"DEP000000001";
constexpr char16_t kDealOther[] = u"DEP000000002";
constexpr char16_t kDealAccount1[] = u"MS1234567891"; // valid depo accounts
constexpr char16_t kDealAccount2[] = u"MS9876543214";
// The first two characters are what counts in these two sections: "37" makes a section a repo's
// and opens the deal questionnaire, "10" does not. Tests that switch the questionnaire type one or
// the other into CESchetIn.
constexpr char16_t kDealSection1[] = u"10000000000000001";
constexpr char16_t kRepoSection[] = u"37000000000000001";
constexpr char16_t kDealBase[] = u"Договор РЕПО № 7 от 01.02.2024";

// The descriptor of a type's page version, as the rows script numbers them.
int DealDescriptor(const char16_t *uidType, int version)
{
    const QString type = QString::fromUtf16(uidType);
    // The descriptor is the prefix times ten plus the version: "170" version 4 gives 2510 * 10 + 4
    // = 25104, and "1720" version 3 gives 25203. Every result lies between 25000 and 25999 and
    // ends in the version digit; the queries of the first test rely on both.
    const std::pair<const char16_t *, int> prefixes[] = {
        {u"170", 2510}, {u"171", 2511}, {u"172", 2512}, {u"173", 2513}, {u"176", 2516},
        {u"177", 2517}, {u"1720", 2520}, {u"1730", 2530}, {u"162", 2562}, {u"163", 2563}};
    for (const auto &[each, prefix] : prefixes) {
        // Compared as QString because the table holds pointers, and == on those would compare
        // addresses, not text.
        if (type == QString::fromUtf16(each))
            return prefix * 10 + version;
    }
    // A type outside the table is recorded as a failure but does not stop the test, so the caller
    // goes on with descriptor 0.
    ADD_FAILURE() << type.toStdString();
    return 0;
}

// Puts the slash after the second character: "170" becomes "17/0", "1720" becomes "17/20" and
// "162" becomes "16/2". A page uid's type part is written without the slash, the order type with
// it.
QString DealOrderType(const QString &uidType)
{
    return uidType.left(2) + u'/' + uidType.mid(2);
}

// The deal's parties in the test's directories.
test::TDealParties DealParties()
{
    // Filled by position: first DEP000000002 with its account and section, then DEP000000001 with
    // its own, and the basis last. The section is not a repo's for either party, so cases built
    // from these values leave a section-dependent questionnaire closed.
    return {kDealOther,    kDealAccount2, kDealSection1, kDealOwn,
            kDealAccount1, kDealSection1, kDealBase};
}

// Judges by the colour the control has at the moment, which is what the user sees, so it follows a
// field that becomes required or optional while the page is being filled.
bool IsPaintedRequired(const QWidget *control)
{
    return ControlColor(control) == RequiredColor();
}

} // namespace

// Fixture shared by the database tests here. A typical test creates a document with CreateVersion,
// adds its lines by SQL, opens the editor, works on the pages got from Deal and Questionnaire,
// saves with SaveClean and reads the stored columns back with Row.
class DealOrdersTest : public test::OrderPageTest
{
protected:
    // The deal orders as the schema seeds them.
    DealOrdersTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        OrderPageTest::SetUp();
        // Without a ready database there is nothing to insert into, so the directories are left
        // unfilled.
        if (!m_ready)
            return;
        AddParticipants({{u"DEP000000002"_s, u"Контрагент"_s, true, true}});
        // Both currencies are needed: the payment test compares a rouble payment, whose bank
        // requisites are checked, with a dollar one, whose requisites are not.
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль'), "
             "('USD', 'Доллар США')"_s);
        Exec(u"insert into bases (base) values (:b)"_s,
             {{u"b"_s, QString::fromUtf16(kDealBase)}});
        Exec(u"insert into securities (security_c, short_name, isactive) values "
             "('RU0001', 'Акция первая', 'Y'), ('RU0002', 'Акция вторая', 'Y')"_s);
        // The credit terms test picks from this directory and the next by row index, so the order
        // of the codes matters: index 1 here must be stored as '2', and index 0 of the deal states
        // as '1'.
        Exec(u"insert into o_add_percent (add_percent, description) values "
             "('1', 'Начисляются'), ('2', 'Не начисляются')"_s);
        Exec(u"insert into o_state_deal (state_deal, description) values "
             "('1', 'Первая часть'), ('2', 'Вторая часть')"_s);
    }
    void TearDown() override
    {
        // The services outlive a single test, while the handler the agreement test installs
        // captures that test's locals by reference. Clearing them here keeps a test that ended
        // early from leaving a handler that points at dead variables.
        TransitServices() = {};
        OrderPageTest::TearDown();
    }

    int CreateOn(int descriptor, const QString &orderType)
    {
        // Has to come before the creation: CreateOrderIn is given only the order type, so the
        // active descriptor is what selects the page version. The database is seeded with version
        // 4 active.
        ActivateDescriptor(descriptor);
        return CreateOrderIn(orderType, QString::fromUtf16(kDealOwn));
    }
    // Takes the type as the page uids write it and derives both the descriptor and the order type
    // from it: "1720" with version 3 activates 25203 and creates a "17/20".
    int CreateVersion(const char16_t *uidType, int version)
    {
        return CreateOn(DealDescriptor(uidType, version),
                        DealOrderType(QString::fromUtf16(uidType)));
    }
    void FillSaveReopen(const TOrderCase &c)
    {
        // The base class does the filling, saving and reopening; this version only supplies how
        // the document is made, so that the securities lines are already stored when the editor
        // first opens.
        OrderPageTest::FillSaveReopen(c, [this](const TOrderCase &made) {
            const int docId = CreateOn(made.Descriptor, QString::fromUtf16(made.OrderType));
            // The securities line, whose dialog the securities list's own tests drive, and a
            // pledge line where the questionnaire applies whatever the section (17/6, 17/7):
            // the cases' sections are no repo's.
            if (docId > 0) {
                AddDealLine(docId, u"RU0001"_s);
                // These are the slashed order types, as DealOrderType writes them, not the "176"
                // and "177" of the layout tables.
                const QString type = QString::fromUtf16(made.OrderType);
                if (type == u"17/6"_s || type == u"17/7"_s)
                    AddPledgeLine(docId, u"RU0002"_s);
            }
            return docId;
        });
    }
    static TfrmOrder170BaseView &Deal(const TfrmEditOrder &editor)
    {
        // The deal page is taken by its position, index 1 among the editor's views. The assertion
        // stops a debug build when another kind of page stands there.
        auto *page = qobject_cast<TfrmOrder170BaseView *>(editor.Views()->GetView(1));
        Q_ASSERT(page);
        return *page;
    }
    static TfrmAnkOfDealView &Questionnaire(const TfrmEditOrder &editor)
    {
        // Found by uid, not by position, and cast without a check. The first test confirms that
        // this uid is registered to TfrmAnkOfDealView; call this only for a document whose type
        // carries the questionnaire.
        return static_cast<TfrmAnkOfDealView &>(editor.Views()->ViewByUID(u"ANK_DEAL_1"_s));
    }
    template <class T> static T *In(QWidget &page, const QString &name)
    {
        T *control = page.findChild<T *>(name);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The failure names the control, and the null pointer still goes back to
        // the caller.
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    // Types the text into the page's edit and leaves it.
    static void TypeIn(QWidget &page, const QString &name, const QString &text)
    {
        QLineEdit *edit = In<QLineEdit>(page, name);
        Type(*edit, text);
        // Tests that look at a field while it is still being edited call Type alone; the payment
        // test does so to see the required colours change before the focus leaves.
        Leave(*edit);
    }
    void AddPledgeLine(int docId, const QString &security)
    {
        // Pledge lines and the deal's own securities share the table order_sec and differ only in
        // sec_dir: 'Y' for a pledge, 'N' for the deal. The tests insert lines before opening the
        // editor, so that it loads them.
        Exec(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) values "
             "(:d, 'Y', :s, '10')"_s,
             {{u"d"_s, docId}, {u"s"_s, security}});
    }
    void AddDealLine(int docId, const QString &security)
    {
        Exec(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) values "
             "(:d, 'N', :s, '10')"_s,
             {{u"d"_s, docId}, {u"s"_s, security}});
    }
    // Saves without the error dialog: every page must check clean first.
    bool SaveClean(TfrmEditOrder &editor)
    {
        // Gathers the check texts of the deal pages and the questionnaire only; the editor's other
        // pages are not looked at. Any text blocks the save, whatever its level, so a document
        // that only brings a level 1 remark can't be saved through this helper.
        QStringList errors;
        for (int i = 0; i < editor.Views()->Count(); ++i) {
            TfrmBaseOrderView *page = editor.Views()->GetView(i);
            if (qobject_cast<TfrmOrder170BaseView *>(page) || qobject_cast<TfrmAnkOfDealView *>(page))
                errors << CheckTexts(*page);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        if (!errors.isEmpty())
            return false;
        const bool saved = editor.Save(true);
        // If the save itself fails, the messages shown so far become the explanation of the
        // failure.
        EXPECT_TRUE(saved) << (*m_messages)->Shown().join(u'|').toStdString();
        return saved;
    }
    // The column's text as stored (exact decimals with their scale); null shows as empty. The
    // column is a constant of the test.
    QString Row(int docId, const QString &column) const
    {
        // The cast leaves the formatting to the database, so a number comes back with the scale of
        // its column, as "1500.25" or "0.000", and is compared as text without rounding.
        const QVariant value = Value(u"select cast("_s + column +
                                         u" as varchar(40)) from order170 where doc_id = :d"_s,
                                     {{u"d"_s, docId}});
        return value.isNull() ? QString() : value.toString();
    }
};

TEST_P(DealOrdersTest, EverySeededPageResolvesToItsClass)
{
    const TOrderEditorFactory &pages = test::ProgramOrderPages();
    QStringList uids;
    // The range covers every deal descriptor. The four excluded uids are left out because they
    // don't follow the type_version pattern from which the loop below derives a class name.
    const QString sql = u"select distinct editor_uid from order_views where order_desc_id "
                        "between 25000 and 25999 and editor_uid not in ('regform', 'history', "
                        "'files', 'reports') order by editor_uid"_s;
    TQuerySlot query;
    query.Open(sql);
    for (query->First(); !query->Eof(); query->Next())
        uids << query->FieldByName(u"editor_uid"_s).Text();
    // Ten types with four versions each make 40 pages, and the questionnaire is the 41st. The
    // count also keeps the loop from passing on an empty result.
    EXPECT_EQ(uids.size(), 41);
    for (const QString &uid : uids) {
        const TOrderViewClass *found = pages.Find(uid);
        ASSERT_NE(found, nullptr) << uid.toStdString();
        if (uid == u"ANK_DEAL_1"_s) {
            EXPECT_EQ(found->ClassName, u"TfrmAnkOfDealView"_s);
            continue;
        }
        const QString type = uid.section(u'_', 0, 0);
        const QString version = uid.section(u'_', 1, 1);
        // Version 1 has no suffix: "170_1" must map to TfrmOrder170View, "170_4" to
        // TfrmOrder170View4 and "1720_3" to TfrmOrder1720View3.
        EXPECT_EQ(found->ClassName, u"TfrmOrder"_s + type + u"View"_s +
                                        (version == u"1"_s ? QString() : version));
    }
    // Version 4 is the active one of every type.
    EXPECT_EQ(Value(u"select count(*) from order_descriptors where order_desc_id between 25000 "
                    "and 25999 and isactive = 'Y' and "
                    "cast(order_desc_id as integer) % 10 = 4"_s)
                  .toInt(),
              10);
}

TEST_P(DealOrdersTest, VersionFourOfEveryTypeAndEachVersionOneLayoutAreSavedAndReopened)
{
    struct TLayout
    {
        const char16_t *UidType;
        int Version;
        // Tell the entry table whether the layout has the source side of the deal and the payment
        // part, so that nothing is typed into a part the page does not show.
        bool Source, Payment;
    };
    // The ten version 4 pages come first, then earlier versions. The types 176 and 177 have no
    // source side, and 1730 is the one type without a payment.
    const TLayout layouts[] = {
        {u"170", 4, true, true},   {u"171", 4, true, true},   {u"172", 4, true, true},
        {u"173", 4, true, true},   {u"176", 4, false, true},  {u"177", 4, false, true},
        {u"1720", 4, true, true},  {u"1730", 4, true, false}, {u"162", 4, true, true},
        {u"163", 4, true, true},   {u"170", 1, true, true},   {u"176", 1, false, true},
        {u"1730", 1, true, false}, {u"162", 1, true, true},   {u"170", 2, true, true},
        {u"1720", 3, true, true},
    };
    std::vector<QString> uids; // the cases point into these
    // Room for all the names is taken up front, so that no push_back moves a string while a case
    // points into it.
    uids.reserve(std::size(layouts));
    for (const TLayout &layout : layouts) {
        const QString uidType = QString::fromUtf16(layout.UidType);
        uids.push_back(uidType + u'_' + QString::number(layout.Version));
        // These two types keep the additional information in a frame with separate parts, so the
        // entry for the plain information panel is left out for them. The panel exists from
        // version 3 on: the last argument below is true for 170_4 and 1720_3, false for 170_1 and
        // 162_4.
        const bool frameInfo = uidType == u"162"_s || uidType == u"163"_s;
        TOrderCase c{reinterpret_cast<const char16_t *>(uids.back().utf16()),
                     DealDescriptor(layout.UidType, layout.Version),
                     nullptr,
                     u"order170",
                     test::DealEntries(DealParties(), layout.Source, layout.Payment,
                                       layout.Version, layout.Version >= 3 && !frameInfo)};
        const QString orderType = DealOrderType(uidType);
        // The order type is null until this line. The pointer leads into the local string above,
        // which has to live until FillSaveReopen returns.
        c.OrderType = reinterpret_cast<const char16_t *>(orderType.utf16());
        FillSaveReopen(c);
        // Stops at the first layout that fails, since a failure, even a non-fatal one, stays set
        // for the whole test and the later layouts could not be told apart from it.
        if (HasFailure())
            return;
    }
}

TEST_P(DealOrdersTest, CreditTermsTypedOnTheQuestionnaireLandInTheOneDealRow)
{
    const int docId = CreateVersion(u"170", 4);
    ASSERT_GT(docId, 0);
    AddDealLine(docId, u"RU0001"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        // Comes before everything typed on the questionnaire: the "37" section is what opens it,
        // and it has to be open to take the pledge line and the credit terms.
        TypeIn(deal, u"CESchetIn"_s, QString::fromUtf16(kRepoSection));
        TfrmAnkOfDealView &ank = Questionnaire(*editor);
        EXPECT_FALSE(ank.QuestionnaireDisabled());
        // A pledge line, as the line dialog (tested with the securities list) adds it.
        TDataSet &pledges = ank.PledgeList().Table();
        // Goes through the list's own dataset and not through SQL, because the editor is already
        // open and must save this line together with the rest.
        pledges.Append();
        pledges.FieldByName(u"doc_id"_s).SetValue(docId);
        pledges.FieldByName(u"sec_dir"_s).SetValue(u"Y"_s);
        pledges.FieldByName(u"sec_code"_s).SetValue(u"RU0002"_s);
        pledges.FieldByName(u"quantity"_s).SetValue(u"10"_s);
        pledges.Post();
        editor->ShowPage(ank.PageIndex());
        TypeIn(ank, u"edCR_DATE_IN"_s, u"01.03.2024"_s);
        TypeIn(ank, u"edCR_DATE_OU"_s, u"01.04.2024"_s);
        TypeIn(ank, u"edCURR_CREDI"_s, u"RUB"_s);
        TypeIn(ank, u"edSUM_CREDIT"_s, u"1500,25"_s);
        // Not typed: the rate gets the questionnaire's zero at the save.
        TypeIn(ank, u"edRATE_CREDI"_s, QString());
        // The signal is emitted as if the user had picked a row: the second row of the percent
        // directory is stored as '2', the first row of the deal states as '1'.
        Q_EMIT In<TQVTADOLookupCombo>(ank, u"cbADD_PERCEN"_s)->activated(1);
        Q_EMIT In<TQVTADOLookupCombo>(ank, u"cbSTATE_DEAL"_s)->activated(0);
        // The window is shown and its posted events delivered before the picture is taken, so that
        // the content check sees a laid-out page.
        editor->show();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(TShotFolder::HasContent(TShotFolder().Save(*editor, u"deal_questionnaire"_s)));
        ASSERT_TRUE(SaveClean(*editor));
    }
    // The deal page and the questionnaire edit the same order170 row. Had each inserted its own,
    // the count would be 2.
    EXPECT_EQ(Value(u"select count(*) from order170 where doc_id = :d"_s, {{u"d"_s, docId}}).toInt(), 1);
    EXPECT_EQ(Stored(docId, u"order170"_s, u"cr_date_in"_s, true), u"01.03.2024"_s);
    EXPECT_EQ(Stored(docId, u"order170"_s, u"cr_date_ou"_s, true), u"01.04.2024"_s);
    EXPECT_EQ(Row(docId, u"curr_credi"_s), u"RUB"_s);
    // Typed with a decimal comma as 1500,25 and stored as 1500.25. The rate below was typed as
    // empty and is stored as zero with the three decimals of its column.
    EXPECT_EQ(Row(docId, u"sum_credit"_s), u"1500.25"_s);
    EXPECT_EQ(Row(docId, u"rate_credi"_s), u"0.000"_s);
    EXPECT_EQ(Row(docId, u"add_percen"_s), u"2"_s);
    EXPECT_EQ(Row(docId, u"state_deal"_s), u"1"_s);
    // The report form was not entered anywhere; 2 follows from the repo section typed at the
    // start.
    EXPECT_EQ(Row(docId, u"rep_form"_s), u"2"_s);
    EXPECT_EQ(Row(docId, u"cor_sec_c"_s), QString::fromUtf16(kRepoSection));
    // Reopened, both pages show the row, and nothing is pending.
    const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
    TfrmAnkOfDealView &ank = Questionnaire(*reopened);
    EXPECT_EQ(In<QLineEdit>(ank, u"edCURR_CREDI"_s)->text(), u"RUB"_s);
    EXPECT_FALSE(ank.QuestionnaireDisabled());
    EXPECT_FALSE(reopened->IsModified());
}

TEST_P(DealOrdersTest, TheTargetSectionSwitchesTheQuestionnaireAndTheReportForm)
{
    struct TCase
    {
        const char16_t *StoredForm;
        const char16_t *Section;
        bool Disabled;
        const char16_t *Form;
    };
    // Form 1 turns into 2 on a repo section, while 2 or null turns into 1 on an ordinary one. Form
    // 3 is kept either way, so the section only switches between 1 and 2.
    const TCase cases[] = {
        {u"1", kRepoSection, false, u"2"},
        {u"2", kDealSection1, true, u"1"},
        {nullptr, kDealSection1, true, u"1"},
        {u"3", kRepoSection, false, u"3"},
        {u"3", kDealSection1, true, u"3"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Section).toStdString() + " from " +
                     (c.StoredForm ? QString::fromUtf16(c.StoredForm).toStdString() : "null"));
        const int docId = CreateVersion(u"170", 1);
        ASSERT_GT(docId, 0);
        // A stored deal with credit terms, a basis and pledge lines.
        Exec(u"insert into order170 (doc_id, cor_sec_c, rep_form, base_on, sum_credit, "
             "rate_credi, curr_credi, add_percen, state_deal, cr_date_in) values (:d, :s, :f, "
             ":b, '500.00', '7.125', 'RUB', '1', '2', '2024-03-01 00:00:00')"_s,
             {{u"d"_s, docId},
              {u"s"_s, QString::fromUtf16(kRepoSection)},
              {u"f"_s, c.StoredForm ? QVariant(QString::fromUtf16(c.StoredForm)) : QVariant()},
              {u"b"_s, QString::fromUtf16(kDealBase)}});
        AddPledgeLine(docId, u"RU0001"_s);
        AddPledgeLine(docId, u"RU0002"_s);
        AddDealLine(docId, u"RU0001"_s);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            TfrmAnkOfDealView &ank = Questionnaire(*editor);
            // Opened on a "37" section: enabled, nothing cleared.
            EXPECT_FALSE(ank.QuestionnaireDisabled());
            EXPECT_EQ(ank.PledgeList().Count(), 2);
            // The section is changed by typing, as a user would. That is what lets the
            // questionnaire be emptied at the save; merely opening a deal on such a section must
            // not do it, as a later test checks.
            TypeIn(Deal(*editor), u"CESchetIn"_s, QString::fromUtf16(c.Section));
            EXPECT_EQ(ank.QuestionnaireDisabled(), c.Disabled);
            EXPECT_EQ(In<QLineEdit>(ank, u"edSUM_CREDIT"_s)->isEnabled(), !c.Disabled);
            ASSERT_TRUE(SaveClean(*editor));
        }
        EXPECT_EQ(Row(docId, u"rep_form"_s), QString::fromUtf16(c.Form));
        // The deal's basis is never the questionnaire's to clear.
        EXPECT_EQ(Row(docId, u"base_on"_s), QString::fromUtf16(kDealBase));
        // Only the 'Y' lines are counted, so the deal's own security line does not disturb the
        // result: 2 pledge lines when the questionnaire stays open, 0 when it closes.
        const int pledges = Value(u"select count(*) from order_sec where doc_id = :d and "
                                  "sec_dir = 'Y'"_s,
                                  {{u"d"_s, docId}})
                                .toInt();
        if (c.Disabled) {
            EXPECT_EQ(pledges, 0);
            for (const QString &column : {u"sum_credit"_s, u"rate_credi"_s, u"curr_credi"_s,
                                          u"add_percen"_s, u"state_deal"_s, u"cr_date_in"_s})
                EXPECT_EQ(Row(docId, column), QString()) << column.toStdString();
        } else {
            EXPECT_EQ(pledges, 2);
            EXPECT_EQ(Row(docId, u"sum_credit"_s), u"500.00"_s);
        }
    }
}

// A new 17/0 or 17/1 takes pledge lines only while its target section is a repo's: the
// questionnaire is closed from the start, and closes again when the section leaves "37".
TEST_P(DealOrdersTest, ANewDealTakesPledgeLinesOnlyOnARepoSection)
{
    for (const char16_t *type : {u"170", u"171"}) {
        SCOPED_TRACE(QString::fromUtf16(type).toStdString());
        const int docId = CreateVersion(type, 1);
        ASSERT_GT(docId, 0);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmAnkOfDealView &ank = Questionnaire(*editor);
        EXPECT_EQ(ank.PledgeList().Grid()->GetColumnCaption(u"discount_o"_s),
                  u"Дисконт при отступном/реализации, %"_s);
        // The steps run in order on one open editor. The null section is the untouched new
        // document; the last step goes back from "37" to "10", which checks that the questionnaire
        // closes again and doesn't just start closed.
        const struct
        {
            const char16_t *Section;
            bool Open;
        } steps[] = {{nullptr, false}, {kDealSection1, false}, {kRepoSection, true},
                     {kDealSection1, false}};
        for (const auto &step : steps) {
            if (step.Section)
                TypeIn(Deal(*editor), u"CESchetIn"_s, QString::fromUtf16(step.Section));
            EXPECT_EQ(ank.QuestionnaireDisabled(), !step.Open);
            EXPECT_EQ(ank.PledgeList().ReadOnly(), !step.Open);
            // The list's button, as a click on it, adds a line only to an open questionnaire.
            const int before = ank.PledgeList().Count();
            // The button is pressed only on a closed list, where nothing may be added. On an open
            // one the click would go on to adding a line, which the securities list's own tests
            // cover.
            if (!step.Open) {
                ank.PledgeList().bt_AddClick();
                EXPECT_EQ(ank.PledgeList().Count(), before);
            }
        }
    }
}

// A stored deal whose questionnaire holds lines and terms its section does not call for (made
// elsewhere or before the rule): opening shows it closed, keeps every value, changes nothing,
// and its check says what is kept.
TEST_P(DealOrdersTest, OpeningAStoredDealNeverEmptiesItsQuestionnaire)
{
    const int docId = CreateVersion(u"170", 1);
    ASSERT_GT(docId, 0);
    // The row contradicts itself on purpose: the section begins with "10", yet the report form is
    // 2 and credit terms are present, as only a repo section would call for.
    Exec(u"insert into order170 (doc_id, deponent1, deponent2, cor_sec_c, rep_form, base_on, "
         "sum_credit, curr_credi) values (:d, 'DEP000000001', 'DEP000000001', :s, '2', :b, "
         "'500.00', 'RUB')"_s,
         {{u"d"_s, docId},
          {u"s"_s, QString::fromUtf16(kDealSection1)},
          {u"b"_s, QString::fromUtf16(kDealBase)}});
    AddPledgeLine(docId, u"RU0001"_s);
    AddPledgeLine(docId, u"RU0002"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmAnkOfDealView &ank = Questionnaire(*editor);
        EXPECT_TRUE(ank.QuestionnaireDisabled());
        EXPECT_EQ(ank.PledgeList().Count(), 2);
        EXPECT_EQ(In<QLineEdit>(ank, u"edCURR_CREDI"_s)->text(), u"RUB"_s);
        EXPECT_EQ(Deal(*editor).FieldText(u"REP_FORM"_s), u"2"_s);
        // Each page is asked separately before the editor as a whole, so that a failure names the
        // page that changed something on opening.
        for (TfrmBaseOrderView *page : *editor->Views()) {
            EXPECT_FALSE(page->IsModified()) << page->EditorUID().toStdString();
        }
        EXPECT_FALSE(editor->IsModified());
        // The leading 1 is the level of the remark; a required field left empty is reported with
        // 2. The comparison is with the whole list, so no second text may appear.
        EXPECT_EQ(CheckTexts(ank),
                  QStringList{u"1 Анкета сделки заполнена, хотя раздел получателя не раздел "
                              "РЕПО (не начинается с «37»): её условия и строки залога "
                              "сохранены без изменений"_s});
    }
    // Read after the editor is closed and without a save, so closing must not have written
    // anything either.
    EXPECT_EQ(Value(u"select count(*) from order_sec where doc_id = :d and sec_dir = 'Y'"_s,
                    {{u"d"_s, docId}})
                  .toInt(),
              2);
    EXPECT_EQ(Row(docId, u"sum_credit"_s), u"500.00"_s);
    EXPECT_EQ(Row(docId, u"rep_form"_s), u"2"_s);
}

TEST_P(DealOrdersTest, TypesAndVersionsShowTheirParts)
{
    struct TCase
    {
        const char16_t *UidType;
        int Version;
        bool Source, Payment, Bics, InfoPanel, InfoFrame, Block;
    };
    // In these rows the bank codes appear from version 2 on, except in 1730, which has no payment.
    // From version 3 on there is an information panel, or the frame in its place for 162 and 163.
    // The blocking box belongs to version 4.
    const TCase cases[] = {
        {u"170", 1, true, true, false, false, false, false},
        {u"170", 2, true, true, true, false, false, false},
        {u"176", 1, false, true, false, false, false, false},
        {u"177", 3, false, true, true, true, false, false},
        {u"1730", 1, true, false, false, false, false, false},
        {u"1730", 2, true, false, false, false, false, false},
        {u"1730", 3, true, false, false, true, false, false},
        {u"162", 3, true, true, true, false, true, false},
        {u"163", 4, true, true, true, false, true, true},
        {u"1720", 4, true, true, true, true, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.UidType).toStdString() + "_" +
                     std::to_string(c.Version));
        const int docId = CreateVersion(c.UidType, c.Version);
        ASSERT_GT(docId, 0);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        const auto shown = [&deal](const char *name) {
            QWidget *w = deal.findChild<QWidget *>(QString::fromLatin1(name));
            // Uses isHidden and not isVisible: the editor has not been shown, so isVisible would
            // be false for every control, while isHidden tells whether this control was hidden
            // itself. A control the page does not have counts as not shown.
            return w && !w->isHidden();
        };
        EXPECT_EQ(shown("pnDepoOut"), c.Source);
        EXPECT_EQ(shown("frmSecList1"), c.Source);
        EXPECT_EQ(shown("pnPayment"), c.Payment);
        // All three controls must be shown for a true. For an expected false it is enough that one
        // of them is hidden or absent.
        EXPECT_EQ(shown("DBEdit1") && shown("DBEdit2") && shown("Label7"), c.Bics);
        EXPECT_EQ(shown("Panel1"), c.InfoPanel);
        EXPECT_EQ(shown("frmAddInfo1701"), c.InfoFrame);
        EXPECT_EQ(shown("pnBlockSecurities"), c.Block);
        if (c.Block) {
            // In a new document the box starts unticked and the field already holds N, not null.
            EXPECT_FALSE(In<QCheckBox>(deal, u"cbBlockSecurities"_s)->isChecked());
            EXPECT_EQ(deal.FieldText(u"block_securities"_s), u"N"_s);
        }
    }
    // 17/6 and 17/7 always carry an enabled questionnaire with report form 2.
    for (const char16_t *type : {u"176", u"177"}) {
        const int docId = CreateVersion(type, 1);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        // No section has been typed here, unlike for 17/0 and 17/1, whose questionnaire is closed
        // until the section becomes a repo's.
        EXPECT_FALSE(Questionnaire(*editor).QuestionnaireDisabled());
        EXPECT_EQ(Deal(*editor).FieldText(u"REP_FORM"_s), u"2"_s);
    }
}

TEST_P(DealOrdersTest, AddInfoOf162RoundTripsThroughTheFrame)
{
    const int docId = CreateVersion(u"162", 3);
    ASSERT_GT(docId, 0);
    Exec(u"insert into order170 (doc_id, rep_form, add_info) values (:d, 1, "
         "'12345/BIC/XXXXRU00/GTDL/')"_s,
         {{u"d"_s, docId}});
    AddDealLine(docId, u"RU0001"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        EXPECT_EQ(In<QLineEdit>(deal, u"CEAnketaCode"_s)->text(), u"12345"_s);
        EXPECT_EQ(In<QLineEdit>(deal, u"edBIC"_s)->text(), u"XXXXRU00"_s);
        EXPECT_TRUE(In<QCheckBox>(deal, u"cbGTDL"_s)->isChecked());
        // Splitting the stored text into the three controls must not count as an edit. The save
        // that follows then has to leave the text exactly as it was, the closing slash included.
        EXPECT_FALSE(editor->IsModified());
        ASSERT_TRUE(SaveClean(*editor));
    }
    EXPECT_EQ(Row(docId, u"add_info"_s), u"12345/BIC/XXXXRU00/GTDL/"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        In<QCheckBox>(deal, u"cbGTDL"_s)->click();
        QLineEdit *bic = In<QLineEdit>(deal, u"edBIC"_s);
        bic->setFocus();
        bic->selectAll();
        // The bank code is overwritten with blanks, not emptied. Blanks count as no code, so with
        // the tick removed as well both tags disappear and only 12345 is stored.
        bic->insert(u"   "_s);
        EXPECT_TRUE(editor->IsModified());
        ASSERT_TRUE(SaveClean(*editor));
    }
    EXPECT_EQ(Row(docId, u"add_info"_s), u"12345"_s);
}

// Checks the two text functions alone. It is a plain TEST, so it needs no database and runs once.
TEST(AddInfo170, SplitsAndComposesItsParts)
{
    struct TCase
    {
        const char16_t *Text;
        TAddInfo170Parts Parts;
        const char16_t *Composed; // null: the text itself
    };
    // The tags are recognised only in their exact form: " / BIC" with spaces stays part of the
    // code. "/BIC/" with nothing around it splits into empty parts and composes to an empty text,
    // so this row gives its own result instead of null.
    const TCase cases[] = {
        {u"12345/BIC/XXXXRU00/GTDL/", {u"12345"_s, u"XXXXRU00"_s, true}, nullptr},
        {u"12345", {u"12345"_s, {}, false}, nullptr},
        {u"12345/BIC/XXXXRU00XXX", {u"12345"_s, u"XXXXRU00XXX"_s, false}, nullptr},
        {u"12345/GTDL/", {u"12345"_s, {}, true}, nullptr},
        {u"/BIC/", {{}, {}, false}, u""},
        {u"", {}, nullptr},
        {u"Код без тегов / BIC", {u"Код без тегов / BIC"_s, {}, false}, nullptr},
    };
    for (const TCase &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        const TAddInfo170Parts parts = SplitAddInfo(text);
        EXPECT_EQ(parts.Code, c.Parts.Code);
        EXPECT_EQ(parts.Bic, c.Parts.Bic);
        EXPECT_EQ(parts.Gtdl, c.Parts.Gtdl);
        EXPECT_EQ(ComposeAddInfo(parts), c.Composed ? QString::fromUtf16(c.Composed) : text);
    }
    // A BIC of blanks is not written.
    EXPECT_EQ(ComposeAddInfo({u"1"_s, u"   "_s, true}), u"1/GTDL/"_s);
}

TEST_P(DealOrdersTest, PaymentPairOneSecurityAndTheBikChecks)
{
    {
        const int docId = CreateVersion(u"170", 4);
        AddDealLine(docId, u"RU0001"_s);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        QLineEdit *sum = In<QLineEdit>(deal, u"DBSum"_s);
        QLineEdit *currency = In<QLineEdit>(deal, u"CECurrency"_s);
        EXPECT_FALSE(IsPaintedRequired(sum));
        EXPECT_FALSE(IsPaintedRequired(currency));
        // A sum and its currency are needed together: typing 100 makes both fields required and
        // the empty currency an error. Clearing the sum below makes both optional again and leaves
        // the check without texts.
        Type(*sum, u"100"_s);
        EXPECT_TRUE(IsPaintedRequired(sum));
        EXPECT_TRUE(IsPaintedRequired(currency));
        EXPECT_TRUE(CheckTexts(deal).contains(u"2 Обязательное поле \"Валюта платежа\" должно быть заполнено"_s))
            << CheckTexts(deal).join(u'|').toStdString();
        Type(*sum, QString());
        EXPECT_FALSE(IsPaintedRequired(sum));
        EXPECT_FALSE(IsPaintedRequired(currency));
        EXPECT_TRUE(CheckTexts(deal).isEmpty()) << CheckTexts(deal).join(u'|').toStdString();
    }
    {
        const int docId = CreateVersion(u"163", 4);
        AddDealLine(docId, u"RU0001"_s);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        // The document already holds one security, so the click must be refused with a message and
        // the count must stay 1.
        deal.SecList().bt_AddClick();
        EXPECT_EQ(deal.SecList().Count(), 1);
        EXPECT_TRUE((*m_messages)->Shown().join(u'|').contains(
            u"В поручении может быть указано не более одного выпуска ц/б"_s))
            << (*m_messages)->Shown().join(u'|').toStdString();
    }
    // The bank requisites are checked for roubles only.
    for (const char16_t *currency : {u"RUB", u"USD"}) {
        SCOPED_TRACE(QString::fromUtf16(currency).toStdString());
        const int docId = CreateVersion(u"172", 2);
        AddDealLine(docId, u"RU0001"_s);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder170BaseView &deal = Deal(*editor);
        TypeIn(deal, u"CECurrency"_s, QString::fromUtf16(currency));
        // Three wrong values: a BIK with a letter in it, a shortened account, and a depo account
        // that differs from the valid MS1234567891 only in its last digit.
        TypeIn(deal, u"DBEdit1"_s, u"04452A225"_s);
        TypeIn(deal, u"edREC_ACC"_s, u"4070281"_s);
        TypeIn(deal, u"CEDepoIn"_s, u"MS1234567890"_s);
        quint8 level = 0;
        const QStringList texts = CheckTexts(deal, level);
        EXPECT_EQ(level, 2);
        // Compared through a string view, which compares the characters; two char16_t pointers
        // would be compared by address.
        const bool rouble = currency == std::u16string_view(u"RUB");
        EXPECT_EQ(texts.contains(u"2 БИК должен состоять из цифр"_s), rouble)
            << texts.join(u'|').toStdString();
        // For roubles there are three texts: the BIK one, the depo account one and one more that
        // only roubles bring. For dollars only the depo account is reported, so a currency without
        // a sum adds no text of its own.
        EXPECT_EQ(texts.size(), rouble ? 3 : 1) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(u"2 Неверно указан счет депо \"MS1234567890\""_s));
    }
}

TEST_P(DealOrdersTest, TheAgreementButtonFollowsTheSingleLink)
{
    const int agreement = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    AddTranzitRow(agreement, u"AGRSELL"_s, 1);
    // An agreement has two numbers: its document id and the tranzit_doc_id of its row in
    // tranzit_docs. The agreement's number is stored under the second, and the handler below must
    // receive both.
    const int version = Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                              {{u"d"_s, agreement}})
                            .toInt();
    Exec(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, agreement_num) values (:t, 'A-1')"_s,
         {{u"t"_s, version}});
    const int docId = CreateVersion(u"162", 4);
    const auto link = [this, docId](int agreementId) {
        Exec(u"insert into doc_doc (doc1_id, doc2_id, relation_type) values (:a, :d, "
             "'AGR_ORD')"_s,
             {{u"a"_s, agreementId}, {u"d"_s, docId}});
    };
    {
        // With no link the button is hidden. Each stage of this test opens a new editor after the
        // links have changed.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        EXPECT_TRUE(In<QPushButton>(Deal(*editor), u"OpenAgrement"_s)->isHidden());
    }
    link(agreement);
    int calls = 0;
    TransitServices().ShowTranzitAgreementHistory = [&](TDataSet &data, const QString &type,
                                                        const QString &title) {
        // Counted because the checks in this handler would pass unnoticed if it were never called.
        ++calls;
        EXPECT_EQ(data.FieldByName(u"tranzit_doc_id"_s).Value().toInt(), version);
        EXPECT_EQ(data.FieldByName(u"agreement_num"_s).Text(), u"A-1"_s);
        EXPECT_EQ(data.FieldByName(u"doc_id"_s).Value().toInt(), agreement);
        EXPECT_EQ(type, u"AGRSELL"_s);
        EXPECT_EQ(title, u"Содержание договора - основания"_s);
    };
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        QPushButton *button = In<QPushButton>(Deal(*editor), u"OpenAgrement"_s);
        EXPECT_FALSE(button->isHidden());
        button->click();
        EXPECT_EQ(calls, 1);
        // With the handler taken away, the same button must answer with the message that the
        // window is unavailable instead of calling an empty function.
        TransitServices() = {};
        button->click();
        EXPECT_TRUE((*m_messages)->Shown().join(u'|').contains(
            QString::fromUtf16(kTransitWindowUnavailable)));
    }
    // A second agreement makes the link ambiguous: the button is hidden again, and the agreement
    // id is -1 although two links exist.
    link(AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit));
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    EXPECT_TRUE(In<QPushButton>(Deal(*editor), u"OpenAgrement"_s)->isHidden());
    EXPECT_EQ(Deal(*editor).GetAgrementDocID(), -1);
}

TEST_P(DealOrdersTest, AQuestionnaireWithoutADealPageFails)
{
    const int docId = CreateVersion(u"172", 1);
    // The page is put together by hand, without an editor, so that the list of views holds the
    // questionnaire alone. The views, uid and parameters are set before Open, which then has to
    // look for a deal page and find none.
    TfrmAnkOfDealView page;
    TOrderViewList views;
    views.Add(&page);
    page.SetViews(&views);
    page.SetEditorUID(u"ANK_DEAL_1"_s);
    page.SetOwnParams(std::make_unique<TParamStore>());
    try {
        page.Open(docId);
        // Reached only if Open did not throw; without this line such a run would pass.
        ADD_FAILURE() << "opened";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Анкета сделки не может соседствовать c поручением."_s);
    }
}

// Runs each TEST_P above twice, once on SQLite and once on PostgreSQL, so their SQL has to be
// accepted by both.
INSTANTIATE_TEST_SUITE_P(BothKinds, DealOrdersTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
