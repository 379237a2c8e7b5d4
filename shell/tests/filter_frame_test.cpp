/*
 * Runs the document list's filter frame against a database, once on SQLite and once on PostgreSQL.
 * The fixture adds two categories and scratch tables to the seeded documents; a test then
 * initialises a frame for a category, sets its combos and date fields by object name, and reads
 * back the conditions it builds. Appended to the category's statement and run, these give document
 * numbers to compare. Further tests cover the cache that holds frames between panes, and the
 * frame's geometry when rendered.
 */
#include "doc_list_fixture.h"

#include <shell/doc_list/filter/filter_doc.h>
#include <shell/doc_list/filter/filter_frame_cache.h>

#include <platform/core/exceptions.h>

#include <tests/support/widget_shot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Category 98 stands for the categories of later subsystems: its statement joins scratch
// tables with the columns the corporate-action, notice and form-code panels compare, and it
// shows those panels ("OnlyMy" without "Date" besides). Category 99 has no filters.
class FilterFrame : public test::DocListOnBothDatabases
{
protected:
    void SetUp() override
    {
        DocListOnBothDatabases::SetUp();
        // A skip in the base SetUp leaves just that function, so control comes back here; without
        // this check the inserts below would run for a test already skipped.
        if (IsSkipped())
            return;
        createScratchTable(u"flt_ca"_s, u"doc_id integer, c_t_code varchar(4), "
                                        "event_date datetime, fixing_dat datetime"_s);
        createScratchTable(u"flt_advice"_s,
                           u"doc_id integer, provision varchar(2), finish_dat datetime"_s);
        createScratchTable(u"flt_form_in"_s, u"doc_id integer, form_code varchar(5)"_s);
        createScratchTable(u"flt_form_adm"_s, u"doc_id integer, form_code varchar(5)"_s);
        // Both statements end in a WHERE clause, 99 with the neutral 1 = 1, so that conditions can
        // be appended as text. The left joins keep documents that lack a row in some scratch
        // table, such as 12.
        exec(u"insert into doc_categories (doc_category_id, caption, sql_str, doc_type) values "
             "(98, 'Позднее', 'select d.doc_id, d.doc_status, d.doc_num from documents d "
             "left join flt_ca ca on ca.doc_id = d.doc_id "
             "left join flt_advice a on a.doc_id = d.doc_id "
             "left join flt_form_in di on di.doc_id = d.doc_id "
             "left join flt_form_adm da on da.doc_id = d.doc_id "
             "where d.keep_status = ''WORK''', 'ORDER'), "
             "(99, 'Без фильтров', 'select d.doc_id, d.doc_num from documents d "
             "where 1 = 1', null)"_s);
        exec(u"insert into doc_filters (doc_category, filter_mnemonic) values (98, 'CrpAct'), "
             "(98, 'Advice'), (98, 'fcode'), (98, 'OnlyMy'), (98, 'dread')"_s);
        // The rows are laid out around the period 01.03.2024 to 05.03.2024 that the tests type.
        // Document 1 has its event at noon on the last day, so it is found only if the whole end
        // day counts; its fixing date lies before the period. Document 8 is the reverse: event in
        // April, fixing date on 2 March.
        exec(u"insert into flt_ca values (1, 'D''V', '2024-03-05 12:00:00', "
             "'2024-02-01 00:00:00'), (8, 'XXXX', '2024-04-05 12:00:00', "
             "'2024-03-02 18:00:00')"_s);
        exec(u"insert into flt_advice values (1, 'M''', '2024-03-04 17:00:00'), "
             "(8, 'O', '2024-05-01 17:00:00')"_s);
        exec(u"insert into flt_form_in values (1, 'F''1'), (8, 'F2')"_s);
        // Document 1 has the code F'1 in the first form table and document 12 in the second, so
        // the filter must look in both to find the two.
        exec(u"insert into flt_form_adm values (12, 'F''1')"_s);
        // An apostrophe in a code would end an SQL literal early if pasted in as it stands, so a
        // match on D'V, M' or F'1 needs the value bound or properly quoted.
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "display_order, in_use) values ('EVNT', 'DVCA', 'D''V', 'Дивиденды', 1, 'Y'), "
             "('EVNT', 'INTR', 'INTR', 'Проценты', 2, 'Y')"_s);
        exec(u"insert into display_values (group_id, field_name, field_value, display_value) "
             "values ('OL', 'provision', 'M''', 'Обязательно')"_s);
        exec(u"insert into dl_form_code values ('QVT', 'F''1', 'Форма с кавычкой'), "
             "('QVT', 'F2', 'Другая форма'), ('QVT', 'F3', 'Не для банка')"_s);
        // F3 is tied to order code 10, and the form code list is expected to leave it out.
        exec(u"insert into dl_form_code_order_code values ('QVT', 'F''1', '3RZQ01'), "
             "('QVT', 'F2', '3RZQ04'), ('QVT', 'F3', '10')"_s);
    }

    // Finds hidden children as well as shown ones. A wrong name is recorded as a failure and
    // yields null, which callers use directly, so the name must match the object name exactly.
    template <class T> static T *child(const TfrmFilterDoc &frame, const QString &name)
    {
        T *found = frame.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // The frames compared are not on screen, so isVisible() would be false throughout;
    // isVisibleTo() tells whether a panel would appear once the frame is shown. The result is
    // sorted, so expected lists must be in alphabetical order.
    static QStringList shownPanels(const TfrmFilterDoc &frame)
    {
        QStringList shown;
        for (const QWidget *panel : frame.findChildren<QWidget *>()) {
            if (panel->objectName().startsWith(u"pnl"_s) && panel->isVisibleTo(&frame))
                shown.append(panel->objectName());
        }
        shown.sort();
        return shown;
    }

    static QStringList comboLines(const QComboBox *combo)
    {
        QStringList lines;
        for (int i = 0; i < combo->count(); ++i)
            lines.append(combo->itemText(i));
        return lines;
    }

    // The values travel apart from the SQL text, for binding when the combined statement is run.
    QStringList listed(int category, const TfrmFilterDoc &frame) const
    {
        const TFilterConditions conditions = frame.BuildConditions();
        return docNums(categorySql(category) + conditions.sql, conditions.values);
    }
};

TEST_P(FilterFrame, ShowsThePanelsOfItsCategoryAndTheStatusesOfItsType)
{
    struct Case
    {
        int category;
        QStringList panels;
    };
    // Four of the five filter rows of 98 bring a panel; OnlyMy brings none, as the category has no
    // Date row. 99 has no rows and still shows pnlFirst.
    const Case cases[] = {
        {1,
         {u"pnlDate"_s, u"pnlDocRead"_s, u"pnlFirst"_s, u"pnlOnlyMyDocs"_s, u"pnlOrder"_s,
          u"pnlStatus"_s}},
        {4, {u"pnlDate"_s, u"pnlDocRead"_s, u"pnlFirst"_s, u"pnlStatus"_s}},
        {98, {u"pnlAdvice"_s, u"pnlCorpAction"_s, u"pnlDocRead"_s, u"pnlFCode"_s}},
        {99, {u"pnlFirst"_s}},
    };
    QMap<int, int> heights;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        TfrmFilterDoc frame;
        frame.Init(c.category);
        EXPECT_EQ(frame.CategoryID(), c.category);
        EXPECT_EQ(shownPanels(frame), c.panels);
        heights[c.category] = frame.NeededHeight();
        // "Only mine" needs the date panel; nothing chosen, nothing to add.
        child<QCheckBox>(frame, u"cbOnlyMyDoc"_s)->setChecked(c.category >= 98);
        EXPECT_EQ(frame.BuildConditions().sql, QString());
    }
    EXPECT_GT(heights[1], heights[99]);
    EXPECT_GT(heights[99], 0);

    // The list is compared whole, so a status of another document type slipping in would fail
    // here.
    TfrmFilterDoc reports;
    reports.Init(4);
    EXPECT_EQ(comboLines(child<QComboBox>(reports, u"cbStatus"_s)),
              (QStringList{u"Все"_s, u"Не обработан"_s, u"Обработан"_s,
                           QString::fromUtf16(test::kDocListQuotedStatusName)}));
    TfrmFilterDoc deleted;
    deleted.Init(10);
    const QStringList all = comboLines(child<QComboBox>(deleted, u"cbStatus"_s));
    EXPECT_EQ(all.first(), u"Все"_s);
    EXPECT_TRUE(all.contains(u"Транзит: принят"_s));
    EXPECT_FALSE(all.contains(u"Неизвестный"_s));
    TfrmFilterDoc orders;
    orders.Init(1);
    EXPECT_EQ(orders.OrderField(), u"od.order_type_id"_s);
    // The test's types among the seeded ones, in code order after "Все".
    const QStringList types = comboLines(child<QComboBox>(orders, u"cbOrderType"_s));
    EXPECT_EQ(types.value(0), u"Все"_s);
    EXPECT_TRUE(types.contains(u"7'7 - Тип с кавычкой"_s)) << types.join(u'|').toStdString();
    // The first line stands for no choice and is outside the order, so it is cut off before the
    // comparison with a sorted copy.
    QStringList sorted = types.mid(1);
    sorted.sort();
    EXPECT_EQ(types.mid(1), sorted);
}

// The panels of corporate actions, notices and form codes, over the scratch columns.
TEST_P(FilterFrame, PanelsOfLaterCategoriesBindTheirValues)
{
    struct Case
    {
        const char *what;
        std::function<void(const TfrmFilterDoc &)> choose;
        QStringList docs;
    };
    // Returns a step that types both ends of a period. Capturing by value keeps the pointers to
    // the literals usable after typed() has returned. The combo is expected to switch itself to
    // "Период" without being touched.
    const auto typed = [](const char16_t *combo, const char16_t *start, const char16_t *end) {
        return [=](const TfrmFilterDoc &frame) {
            child<QLineEdit>(frame, QString::fromUtf16(start))->setText(u"01.03.2024"_s);
            child<QLineEdit>(frame, QString::fromUtf16(end))->setText(u"05.03.2024"_s);
            EXPECT_EQ(child<QComboBox>(frame, QString::fromUtf16(combo))->currentText(),
                      u"Период"_s);
        };
    };
    const auto line = [](const char16_t *combo, int index) {
        return [=](const TfrmFilterDoc &frame) {
            child<QComboBox>(frame, QString::fromUtf16(combo))->setCurrentIndex(index);
        };
    };
    const Case cases[] = {
        {"event date", typed(u"cbKDPeriod", u"deKDStart", u"deKDEnd"), {u"O1"_s}},
        {"fixing date", typed(u"cbFixPeriod", u"deFixStart", u"deFixEnd"), {u"R1"_s}},
        {"action type", line(u"cbTypeKD", 1), {u"O1"_s}},
        {"deadline", typed(u"cbFinishPeriod", u"deFinishStart", u"deFinishEnd"), {u"O1"_s}},
        {"provision", line(u"cbProvision", 1), {u"O1"_s}},
        {"form code", line(u"_fcode_list", 1), {u"O1"_s, u"U1"_s}},
    };
    // A new frame per case keeps one case's choice from narrowing the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmFilterDoc frame;
        frame.Init(98);
        c.choose(frame);
        EXPECT_EQ(listed(98, frame), c.docs);
    }

    TfrmFilterDoc frame;
    frame.Init(98);
    EXPECT_EQ(comboLines(child<QComboBox>(frame, u"cbTypeKD"_s)),
              (QStringList{u"Все"_s, u"D'V - Дивиденды"_s, u"INTR - Проценты"_s}));
    EXPECT_EQ(comboLines(child<QComboBox>(frame, u"_fcode_list"_s)),
              (QStringList{u"Все"_s, u"F'1 - Форма с кавычкой"_s, u"F2 - Другая форма"_s}));
    // The empty first line of the disclosure obligation adds nothing.
    EXPECT_EQ(child<QComboBox>(frame, u"cbProvision"_s)->currentIndex(), -1);
    line(u"cbProvision", 0)(frame);
    EXPECT_EQ(frame.BuildConditions().sql, QString());
}

// filter_field reaches the statement as a column: anything else is refused.
TEST_P(FilterFrame, RefusesAnOperationColumnThatIsNoColumnName)
{
    // A column name cannot be bound like a value and has to go into the SQL text itself; the one
    // stored here would bring its own OR into the condition.
    exec(u"update doc_filters set filter_field = 'od.a or 1=1' "
         "where doc_category = 1 and filter_mnemonic = 'Order'"_s);
    TfrmFilterDoc frame;
    frame.Init(1);
    // A type must be chosen for the column to be needed. The refusal comes when the conditions are
    // built, not in Init, which has already read this category.
    child<QComboBox>(frame, u"cbOrderType"_s)->setCurrentIndex(1);
    EXPECT_THROW(frame.BuildConditions(), EArgumentError);
}

// Follows two frames through panes that come and go. Get hands out the frame of a category and
// takes the other one out of its pane, so a frame must be put into a layout again after switching
// back. The cache stays the owner, whatever widget is the parent at the moment.
TEST_P(FilterFrame, CacheKeepsOneFramePerCategoryWithItsChoices)
{
    TFilterFrameCache cache;
    QWidget window;
    auto *paneA = new QWidget(&window);
    auto *layoutA = new QVBoxLayout(paneA);

    TfrmFilterDoc *orders = cache.Get(1);
    EXPECT_FALSE(orders->PaneVisible());
    EXPECT_FALSE(orders->FilterApplied());
    child<QComboBox>(*orders, u"_docread"_s)->setCurrentIndex(2);
    orders->SetFilterApplied(true);
    layoutA->addWidget(orders);
    EXPECT_EQ(cache.Get(1), orders);
    EXPECT_EQ(orders->parentWidget(), paneA);

    TfrmFilterDoc *reports = cache.Get(4);
    EXPECT_NE(reports, orders);
    EXPECT_EQ(orders->parentWidget(), nullptr);
    QPointer<TfrmFilterDoc> kept(reports);
    auto *paneB = new QWidget;
    (new QVBoxLayout(paneB))->addWidget(reports);
    // A QWidget deletes its children with itself, so the frame survives only if it is released
    // from the pane before that happens. The QPointer would turn null otherwise.
    delete paneB;
    ASSERT_FALSE(kept.isNull()) << "the destroyed pane took the frame with it";
    EXPECT_EQ(reports->parentWidget(), nullptr);
    EXPECT_EQ(cache.Get(4), reports);

    EXPECT_EQ(cache.Get(1), orders);
    EXPECT_EQ(child<QComboBox>(*orders, u"_docread"_s)->currentIndex(), 2);
    EXPECT_TRUE(orders->FilterApplied());
    cache.Clear();
    EXPECT_TRUE(kept.isNull());
}

// At its needed height every visible panel fits into the frame; at the width the list gives
// it in a main window 1,024 pixels wide, too, its lists and check box are whole.
TEST_P(FilterFrame, RendersItsPanelsWithinItsNeededHeight)
{
    const test::TShotFolder shots;
    for (const auto &[category, width] :
         {std::pair{1, 900}, std::pair{98, 900}, std::pair{1, 730}}) {
        SCOPED_TRACE(testing::Message() << category << " at " << width);
        // pane is declared before frame, so frame is destroyed first and leaves its parent. The
        // other way round, pane would delete a child that lives on the stack.
        QWidget pane;
        pane.resize(960, 800);
        TfrmFilterDoc frame;
        frame.Init(category);
        frame.setParent(&pane);
        frame.setGeometry(0, 0, width, frame.NeededHeight());
        pane.show();
        // What the event loop does before the first paint: layouts follow the filled lists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The frame was sized before its layouts settled; asking again shows that the needed
        // height has not moved with them.
        EXPECT_EQ(frame.height(), frame.NeededHeight());
        const QImage shot = shots.Save(frame, u"filter_frame_%1_%2"_s.arg(category).arg(width));
        EXPECT_TRUE(test::TShotFolder::HasContent(shot));
        for (const QWidget *panel : frame.findChildren<QWidget *>()) {
            if (!panel->objectName().startsWith(u"pnl"_s) || !panel->isVisible())
                continue;
            // Positions are mapped into the frame because a panel may sit in a nested container.
            // QRect::bottom() is top + height - 1: a panel at 0 with height 30 ends at 29.
            const QRect area(panel->mapTo(&frame, QPoint(0, 0)), panel->size());
            EXPECT_LE(area.bottom(), frame.height()) << panel->objectName().toStdString();
            EXPECT_GE(panel->height(), panel->minimumSizeHint().height())
                << panel->objectName().toStdString();
        }
        // Period lists show their longest preset uncut.
        for (const QComboBox *combo : frame.findChildren<QComboBox *>()) {
            if (combo->isVisible() && combo->sizeAdjustPolicy() == QComboBox::AdjustToContents) {
                EXPECT_GE(combo->width(), combo->sizeHint().width())
                    << combo->objectName().toStdString();
            }
        }
        // A check box or label narrower than its size hint would have its text cut off.
        for (const QWidget *shown : frame.findChildren<QWidget *>()) {
            if (shown->isVisible() &&
                (qobject_cast<const QCheckBox *>(shown) || qobject_cast<const QLabel *>(shown))) {
                EXPECT_GE(shown->width(), shown->sizeHint().width())
                    << shown->objectName().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, FilterFrame,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
