/*
 * Runs a lookup combo against a temporary SQLite database to pin down how a stored code becomes a
 * shown name and how a chosen name becomes a stored code. The fixture fills a table of kinds and a
 * table of deals, opens the deals and binds the combo to them, so a test starts on deal 10 with
 * the list already open. From there the tests move the dataset, or send keys and clicks to the
 * combo, and look at the other side. The list holds the rows read when the lookup was opened, so a
 * test that adds a kind closes the query and opens it again.
 */
#include <ui/qvt_lookup_combo.h>

#include <foundation/data/qvt_query.h>
#include <foundation/data/qvt_table.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QAbstractItemView>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Deals whose kind is a code from the table of kinds.
class LookupCombo : public ::testing::Test
{
protected:
    // A failed ASSERT here is fatal, and GoogleTest then skips the test body, so no test runs on
    // half-made tables. The helper's result is compared with an empty string, which stands for
    // success.
    void SetUp() override
    {
        ASSERT_EQ(exec(u"create table kind (code integer primary key, name varchar(200))"_s),
                  QString());
        ASSERT_EQ(exec(u"insert into kind values (1, 'Покупка'), (2, 'Продажа')"_s), QString());
        ASSERT_EQ(exec(u"create table deal (id integer primary key, kind_code integer)"_s),
                  QString());
        // Deal 10 points at the second kind and deal 11 at none, which gives the tests one bound
        // row and one null row to step between.
        ASSERT_EQ(exec(u"insert into deal values (10, 2), (11, null)"_s), QString());
        m_deals.SetConnectionName(m_db.connectionName());
        m_deals.SetTableName(u"deal"_s);
        m_deals.Open();

        // The object name comes before the data source because the combo's own query is expected
        // to carry it, as LookupSQL_of_cbKind.
        m_combo.setObjectName(u"cbKind"_s);
        m_combo.SetLookupTable(u"kind"_s);
        m_combo.SetLookupField(u"code"_s);
        m_combo.SetLookupDisplay(u"name"_s);
        m_combo.SetDataField(u"kind_code"_s);
        m_combo.SetDataSource(&m_deals); // hands over the connection: the list opens
    }

    QString exec(const QString &sql) const { return test::ExecSql(m_db.db(), sql); }

    // Members are destroyed in reverse order: first the combo, then the dataset it is bound to,
    // and the database last. Keep this order when adding members.
    test::TempSqliteDatabase m_db;
    TQVTADOTable m_deals;
    TQVTADOLookupCombo m_combo;
};

TEST_F(LookupCombo, ShowsTheNamesAndFollowsTheBoundCode)
{
    EXPECT_EQ(m_combo.Connection(), m_db.connectionName());
    EXPECT_EQ(m_combo.LookupSQL(), u"select * from kind"_s);
    EXPECT_EQ(m_combo.LookupQuery().objectName(), u"LookupSQL_of_cbKind"_s);
    ASSERT_EQ(m_combo.count(), 2);
    EXPECT_EQ(m_combo.itemText(0), u"Покупка"_s);
    EXPECT_EQ(m_combo.itemText(1), u"Продажа"_s);

    EXPECT_EQ(m_combo.currentText(), u"Продажа"_s); // deal 10
    m_deals.Next();
    EXPECT_EQ(m_combo.currentIndex(), -1); // deal 11 has no kind
    m_deals.Prior();
    EXPECT_EQ(m_combo.currentText(), u"Продажа"_s);
    // The combo follows the field's value in the edit buffer, not the stored row: code 1 shows at
    // once without a Post, and Cancel brings back code 2 and its name.
    m_deals.Edit();
    m_deals.FieldByName(u"kind_code"_s).SetValue(1);
    EXPECT_EQ(m_combo.currentText(), u"Покупка"_s);
    m_deals.Cancel();
    EXPECT_EQ(m_combo.currentText(), u"Продажа"_s);
}

TEST_F(LookupCombo, WritesTheChosenCodeIntoTheBoundField)
{
    // The null code leaves no current item (index -1), so one Key_Down lands on row 0, whose code
    // is 1. The choice itself puts the dataset into the Edit state.
    m_deals.Next(); // deal 11
    QTest::keyClick(&m_combo, Qt::Key_Down);
    EXPECT_EQ(m_combo.currentText(), u"Покупка"_s);
    EXPECT_EQ(m_deals.State(), TDataSetState::Edit);
    EXPECT_EQ(m_deals.FieldByName(u"kind_code"_s).AsInteger(), 1);
    m_deals.Post();
    // Reads the table directly, since the field alone would show 1 even if Post had stored
    // nothing.
    EXPECT_EQ(test::QueryValue(m_db.db(), u"select kind_code from deal where id = 11"_s).toInt(),
              1);
}

TEST_F(LookupCombo, ReadOnlyDataTakesTheChoiceBack)
{
    // The combo stands on row 1, so Key_Up would pick row 0. With read-only data it must return to
    // the old name, without starting an edit or touching the field.
    m_deals.SetReadOnly(true);
    QTest::keyClick(&m_combo, Qt::Key_Up);
    EXPECT_EQ(m_combo.currentText(), u"Продажа"_s);
    EXPECT_EQ(m_deals.State(), TDataSetState::Browse);
    EXPECT_EQ(m_deals.FieldByName(u"kind_code"_s).AsInteger(), 2);
}

TEST_F(LookupCombo, LookupTextSettersKeepTheirRules)
{
    m_combo.SetLookupTable(QString());
    EXPECT_EQ(m_combo.LookupSQL(), u"select * from kind"_s) << "an empty table keeps the SQL";
    EXPECT_TRUE(m_combo.LookupTable().isEmpty());

    m_combo.SetLookupTable(u"kind"_s);
    // The table name and the SQL text exclude each other: setting the SQL clears the table name
    // and closes the list, which stays empty until OpenLookup.
    m_combo.SetLookupSQL(u"select code, name from kind where code > 1"_s);
    EXPECT_TRUE(m_combo.LookupTable().isEmpty());
    EXPECT_EQ(m_combo.count(), 0); // closed by the new text
    m_combo.OpenLookup();
    ASSERT_EQ(m_combo.count(), 1);
    EXPECT_EQ(m_combo.itemText(0), u"Продажа"_s);

    // A table name that is more than a plain identifier is refused with an exception, and the SQL
    // set before must survive the refused call.
    EXPECT_THROW(m_combo.SetLookupTable(u"kind; drop table deal"_s), EArgumentError);
    EXPECT_EQ(m_combo.LookupSQL(), u"select code, name from kind where code > 1"_s);
}

TEST_F(LookupCombo, DropDownListIsSizedToItsRows)
{
    // A width of 0 means the list needs no width of its own beyond that of the control, which 400
    // pixels ensure for these two names.
    m_combo.resize(400, m_combo.height());
    m_combo.showPopup();
    EXPECT_EQ(m_combo.DropDownWidth(), 0) << "short names fit the control";
    m_combo.hidePopup();

    // 120 wide letters outgrow a 100-pixel control in usual fonts. The list must then be at least
    // as wide as the text, but the desktop width caps both bounds, so the check also holds on a
    // narrow screen.
    const QString longName(120, u'Ш');
    ASSERT_EQ(exec(u"insert into kind values (3, '%1')"_s.arg(longName)), QString());
    m_combo.LookupQuery().Close();
    m_combo.OpenLookup();
    m_combo.resize(100, m_combo.height());
    m_combo.showPopup();
    const int wide = m_combo.DropDownWidth();
    const int desktop = m_combo.screen()->availableVirtualGeometry().width();
    EXPECT_GE(wide, std::min(m_combo.fontMetrics().horizontalAdvance(longName), desktop));
    EXPECT_LE(wide, desktop);
    EXPECT_GE(m_combo.view()->width(), wide);
    m_combo.hidePopup();
}

// A list of codes with names: the drop-down list is as wide as its rows are drawn, with the
// style's margins, so that no row loses its end.
TEST_F(LookupCombo, DropDownListShowsCodesAndNamesWhole)
{
    ASSERT_EQ(exec(u"insert into kind values (300000001, 'Перевод DEP000000001 - DEP000000002')"_s),
              QString());
    // Several display fields are separated by semicolons, and their values are joined with a space
    // in the item text.
    m_combo.SetLookupDisplay(u"code;name"_s);
    m_combo.LookupQuery().Close();
    m_combo.OpenLookup();
    m_combo.resize(120, m_combo.height());
    m_combo.showPopup();
    QAbstractItemView *list = m_combo.view();
    ASSERT_EQ(m_combo.count(), 3);
    EXPECT_EQ(m_combo.itemText(2), u"300000001 Перевод DEP000000001 - DEP000000002"_s);
    // Measures with the list's own font against the viewport, which leaves out the frame and any
    // scroll bar, so the width compared is the one the rows really get.
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < m_combo.count(); ++row) {
        EXPECT_GE(list->viewport()->width(), metrics.horizontalAdvance(m_combo.itemText(row)))
            << m_combo.itemText(row).toStdString();
    }
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*list->window(), u"lookup_combo_list"_s)));
    m_combo.hidePopup();
}

TEST_F(LookupCombo, BeforeDropDownMayRefuseAClick)
{
    m_combo.show();
    bool allow = false;
    int asked = 0;
    // The handler captures by reference, so changing allow later changes its next answer, while
    // asked proves that each click asks exactly once.
    m_combo.OnBeforeDropDown = [&](TQVTADOLookupCombo &combo, bool &allowDropDown) {
        EXPECT_EQ(&combo, &m_combo);
        ++asked;
        allowDropDown = allow;
    };
    QTest::mouseClick(&m_combo, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(m_combo.view()->isVisible());

    allow = true;
    QTest::mouseClick(&m_combo, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(m_combo.view()->isVisible());
    m_combo.hidePopup();
}

TEST_F(LookupCombo, AnOuterLookupSourceReplacesTheOwnQuery)
{
    TQVTADOQuery kinds;
    kinds.SetConnectionName(m_db.connectionName());
    kinds.SetSQL(u"select code, name from kind where code = 1"_s);
    kinds.Open();
    m_combo.SetLookupSource(&kinds);
    EXPECT_FALSE(m_combo.LookupInternal());
    ASSERT_EQ(m_combo.count(), 1);
    EXPECT_EQ(m_combo.itemText(0), u"Покупка"_s);

    // Going back to the own query brings both kinds back and also detaches the combo from the
    // local kinds query, which is destroyed before the fixture's combo.
    m_combo.SetLookupInternal(true);
    EXPECT_EQ(m_combo.LookupSource(), &m_combo.LookupQuery());
    EXPECT_EQ(m_combo.count(), 2);
    // Switching the own query off does not restore the earlier outer source: the combo is left
    // with no source and an empty list.
    m_combo.SetLookupInternal(false);
    EXPECT_EQ(m_combo.LookupSource(), nullptr);
    EXPECT_EQ(m_combo.count(), 0);
}

} // namespace
} // namespace tarn
