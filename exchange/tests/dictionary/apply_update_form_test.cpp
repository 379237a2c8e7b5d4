/*
 * Runs the window that applies dictionary updates against a real database, once on SQLite and once
 * on PostgreSQL. The tests store update files with their log rows, open the list and press the
 * buttons, by handler or by click. The outcome is read from the applied column of s_update_log,
 * from the one dictionary entry that the updates overwrite, from the widgets and from the captured
 * messages. A form made by a test itself needs OpenUpdates before its button handlers are called.
 */
#include <exchange/widgets/dictionary/apply_update_form.h>

#include <documents/filestore/file_store.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// An update that names dictionary entry BASE/1 after its release.
static QByteArray aufUpdate(const QString &release, const QString &name, const QString &order)
{
    // The updates all write the same key, BASE and 1, so the display_value left in the table tells
    // which one was applied last. display_order is declared ft_float, which lets a test spoil an
    // update through the order argument alone.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><UPDATE><release_date>"_s + release +
            u"</release_date><data_update><t><table_name comments=\"Справочники\">partad_dicts"
            u"</table_name><field_defs><field iskey=\"Y\">partad_dict_id</field>"
            u"<field iskey=\"Y\">qvt_code</field><field>display_value</field>"
            u"<field field_type=\"ft_float\">display_order</field></field_defs><table_record>"
            u"<field_value>BASE</field_value><field_value>1</field_value><field_value>"_s +
            name + u"</field_value><field_value>"_s + order +
            u"</field_value></table_record></t></data_update></UPDATE>"_s)
        .toUtf8();
}

// The window's parts by their names.
struct TFormParts
{
    // The widgets are found by object name, so renaming one in the form still compiles but leaves
    // a null pointer here, and the tests that use it break at run time.
    explicit TFormParts(TApplyUpdateForm &form)
        : pnGrid(form.findChild<QStackedWidget *>(u"pnGrid"_s))
        , mmLog(form.findChild<QPlainTextEdit *>(u"mmLog"_s))
        , grdUpdates(form.findChild<QTableView *>(u"grdUpdates"_s))
        , btnApplyUpdate(form.findChild<QPushButton *>(u"btnApplyUpdate"_s))
        , btnClose(form.findChild<QPushButton *>(u"btnClose"_s))
        , btnShowUpdateList(form.findChild<QPushButton *>(u"btnShowUpdateList"_s))
    {}
    QStackedWidget *pnGrid;
    QPlainTextEdit *mmLog;
    QTableView *grdUpdates;
    QPushButton *btnApplyUpdate;
    QPushButton *btnClose;
    QPushButton *btnShowUpdateList;
};

class ApplyUpdateFormTest : public OnBothDatabasesWithDataModule
{
protected:
    // The settings store has to be created before SettingsStore() is used. ComputerName PC-1 sets
    // this run apart from the lock that another test takes for PC-2, and TempDir keeps working
    // files inside m_home.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        CreateSettingsStore();
        SettingsStore()->SetStr(u"UserID"_s, u"1"_s);
        SettingsStore()->SetStr(u"ComputerName"_s, u"PC-1"_s);
        SettingsStore()->SetStr(u"TempDir"_s, m_home.filePath(u"Tmp"_s));
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    }
    // The database kind is shared by the whole process, so it goes back to SQLite for tests that
    // do not set it. googletest calls TearDown after a skipped SetUp too, so these steps also run
    // when no settings store was created.
    void TearDown() override
    {
        FreeSettingsStore();
        OnBothDatabasesWithDataModule::TearDown();
        SetCurrentDBKind(TDBKind::SQLite);
    }

    // Stores the update file and registers it as the importers do.
    void addUpdate(int id, const QString &applied, const QDateTime &release, const QString &name,
                   const QString &order = u"1"_s)
    {
        const QString source = m_home.writeFile(
            u"received/update%1.xml"_s.arg(id),
            aufUpdate(release.toString(u"dd.MM.yyyy HH:mm:ss"_s), name, order));
        // The rows form a chain: the stored file's id goes into imp_files, and s_update_log points
        // there through imp_file_id. update_id and imp_file_id get the same number, so a test has
        // to know only one.
        const qint64 fileId = AddToFiles(source, u"XML"_s, false, true);
        ExecSQLFmt(u"insert into imp_files (imp_file_id, file_id) values (:id, :f)"_s,
                   {{u"id"_s, id}, {u"f"_s, fileId}});
        ExecSQLFmt(u"insert into s_update_log (update_id, imp_file_id, applied, user_id, "
                   u"release_date) values (:id, :id, :a, 1, :r)"_s,
                   {{u"id"_s, id}, {u"a"_s, applied}, {u"r"_s, release}});
    }
    // Reads the table with a query of its own and not through the form's dataset, so it shows what
    // was stored, as in 1:Y 2:N, in id order.
    QString applied() const
    {
        QStringList rows;
        TQuerySlot slot;
        slot.Open(u"select update_id, applied from s_update_log order by update_id"_s, {});
        for (slot->First(); !slot->Eof(); slot->Next())
            rows.append(slot->GetStr(u"update_id"_s) + u':' + slot->GetStr(u"applied"_s));
        return rows.join(u' ');
    }
    QString dictName() const
    {
        return value(u"select display_value from partad_dicts where partad_dict_id = 'BASE' and "
                     u"qvt_code = '1'"_s)
            .toString();
    }
    TempProgramDir m_home;
    ScopedScriptedMessages m_messages;
    TShotFolder m_shots;
};

static const QDateTime kFirst(QDate(2024, 3, 1), QTime(10, 0));

TEST_P(ApplyUpdateFormTest, WaitingUpdatesAreAppliedOldestFirst)
{
    // Registered newest first, so id order is not what decides.
    addUpdate(1, u"N"_s, kFirst.addDays(2), u"третье"_s);
    addUpdate(2, u"N"_s, kFirst.addDays(1), u"второе"_s);
    addUpdate(3, u"N"_s, kFirst, u"первое"_s);
    TApplyUpdateForm form;
    form.resize(720, 360);
    form.OpenUpdates();
    EXPECT_EQ(form.Updates().RecordCount(), 3);
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(form, u"apply_update_waiting"_s)));

    form.btnApplyUpdateClick();
    EXPECT_EQ(applied(), u"1:Y 2:Y 3:Y"_s);
    // From oldest to newest the ids are 3, 2, 1. Applying by id would leave первое in the
    // dictionary; applying by release date leaves третье.
    EXPECT_EQ(dictName(), u"третье"_s);
    const TFormParts ui(form);
    EXPECT_EQ(ui.pnGrid->currentWidget(), ui.mmLog);
    const QString log = ui.mmLog->toPlainText();
    // The release dates in the log prove the order a second time. indexOf gives -1 for a date that
    // is absent, hence the check that the first position is not negative.
    const qsizetype first = log.indexOf(u"01.03.2024"_s);
    const qsizetype second = log.indexOf(u"02.03.2024"_s);
    const qsizetype third = log.indexOf(u"03.03.2024"_s);
    EXPECT_TRUE(first >= 0 && first < second && second < third) << log.toStdString();
    // Only "Закрыть" needs no return to the list.
    EXPECT_FALSE(ui.btnApplyUpdate->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton *>(u"btnRepeat"_s)->isEnabled());
    EXPECT_TRUE(ui.btnClose->isEnabled());
    EXPECT_FALSE(ui.btnShowUpdateList->isHidden());
    // Shown, the memo just brought to the front lays its text out before the picture.
    form.show();
    QCoreApplication::processEvents();
    m_shots.Save(form, u"apply_update_log"_s);

    form.btnShowUpdateListClick();
    EXPECT_EQ(ui.pnGrid->currentWidget(), ui.grdUpdates);
    EXPECT_TRUE(ui.btnApplyUpdate->isEnabled());
    EXPECT_TRUE(ui.btnClose->isEnabled());
    EXPECT_TRUE(ui.btnShowUpdateList->isHidden());
    const auto *model = qobject_cast<const TDataSetModel *>(ui.grdUpdates->model());
    ASSERT_NE(model, nullptr);
    const int appliedColumn = model->Column(form.Updates().FindField(u"applied"_s));
    EXPECT_EQ(model->index(0, appliedColumn).data().toString(), u"Да"_s);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();
    m_shots.Save(form, u"apply_update_done"_s);
}

TEST_P(ApplyUpdateFormTest, RepeatAppliesTheSelectedRowAgain)
{
    addUpdate(1, u"Y"_s, kFirst, u"старое"_s);
    addUpdate(2, u"N"_s, kFirst.addDays(1), u"новое"_s);
    TApplyUpdateForm form;
    form.OpenUpdates();
    // Repeat works on the current row, so the dataset is moved to update 1 first. That update is
    // already marked Y and is applied again, while the waiting update 2 stays N.
    ASSERT_TRUE(form.Updates().Locate(u"update_id"_s, 1));
    form.btnRepeatClick();
    EXPECT_EQ(applied(), u"1:Y 2:N"_s);
    EXPECT_EQ(dictName(), u"старое"_s);
    // The list returns to the row that was chosen.
    EXPECT_EQ(form.Updates().GetInt(u"update_id"_s), 1);
}

TEST_P(ApplyUpdateFormTest, RefusalsWhenNothingFits)
{
    // An update marked E is taken neither by the apply button nor by Repeat. Each handler gives
    // one message, in the order of the calls, and the list stays in front.
    addUpdate(1, u"E"_s, kFirst, u"ошибка"_s);
    TApplyUpdateForm form;
    form.OpenUpdates();
    form.btnApplyUpdateClick();
    form.btnRepeatClick();
    EXPECT_EQ(m_messages->Shown(),
              QStringList({u"Нет ни одного не выполненного обновления!"_s,
                           u"Нет не выполненных обновлений!"_s}));
    EXPECT_EQ(applied(), u"1:E"_s);
    EXPECT_EQ(TFormParts(form).pnGrid->currentWidget(), TFormParts(form).grdUpdates);
}

TEST_P(ApplyUpdateFormTest, AnotherWorkstationUpdatingDirectoriesBlocksTheRun)
{
    addUpdate(1, u"N"_s, kFirst, u"новое"_s);
    // The lock names PC-2 while the settings say PC-1, so the form meets it as another
    // workstation's. The named object stays alive until the test ends, and so covers the click.
    const TLock other(TLockType::DICT_UPDATE, {}, {1, u"PC-2"_s});
    TApplyUpdateForm form;
    form.OpenUpdates();
    form.btnApplyUpdateClick();
    EXPECT_EQ(applied(), u"1:N"_s);
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(m_messages->Shown().at(0).startsWith(u"Нельзя "_s));
    EXPECT_TRUE(TFormParts(form).btnApplyUpdate->isEnabled());
    EXPECT_EQ(TFormParts(form).pnGrid->currentWidget(), TFormParts(form).grdUpdates);
}

TEST_P(ApplyUpdateFormTest, AFailedUpdateIsReportedInTheLogAndMarked)
{
    // The comma in 4,5 does not suit the ft_float field display_order, so this update is expected
    // to fail and to get the mark E.
    addUpdate(1, u"N"_s, kFirst, u"плохое"_s, u"4,5"_s);
    TApplyUpdateForm form;
    form.OpenUpdates();
    form.btnApplyUpdateClick();
    EXPECT_EQ(applied(), u"1:E"_s);
    const QString log = TFormParts(form).mmLog->toPlainText();
    EXPECT_TRUE(log.contains(u"Обновление не выполнено:"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Из-за произошедшего сбоя не было выполнено"_s)) << log.toStdString();
    EXPECT_FALSE(TFormParts(form).btnShowUpdateList->isHidden());
    // Shown, the memo just brought to the front lays its text out before the picture.
    form.show();
    QCoreApplication::processEvents();
    m_shots.Save(form, u"apply_update_failed"_s);
    // The list shows the failure.
    EXPECT_EQ(form.Updates().GetStr(u"applied"_s), u"E"_s);
}

// The window holds the rest of the program while it is open, without a loop of its own: the
// call returns with the window shown, tells its caller each time it has applied and once more
// when its close, from the log of an application too, has freed it.
TEST_P(ApplyUpdateFormTest, TheModalWindowIsFreedWhenClosed)
{
    addUpdate(1, u"N"_s, kFirst, u"новое"_s);
    QStringList appliedWhenTold;
    // The callback holds appliedWhenTold by reference and is called a last time when the window is
    // freed, so the list has to outlive the window. Each call records the state of the log table
    // at that moment.
    ShowApplyUpdateForm([&] { appliedWhenTold << applied(); });
    // QPointer turns null by itself when the form is destroyed, which is how the end of the window
    // is seen below. The form is found among the visible top-level widgets.
    QPointer<TApplyUpdateForm> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TApplyUpdateForm *>(widget); form && form->isVisible())
            shown = form;
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(shown->Updates().RecordCount(), 1);
    // The caller hears of an application once it has run, each time, and not before.
    EXPECT_TRUE(appliedWhenTold.isEmpty());
    shown->findChild<QPushButton *>(u"btnApplyUpdate"_s)->click();
    EXPECT_EQ(appliedWhenTold, QStringList{u"1:Y"_s});
    // With the log in front Repeat is disabled, and click() on a disabled button does nothing, so
    // the list has to be shown first.
    shown->findChild<QPushButton *>(u"btnShowUpdateList"_s)->click();
    shown->findChild<QPushButton *>(u"btnRepeat"_s)->click();
    EXPECT_EQ(appliedWhenTold, (QStringList{u"1:Y"_s, u"1:Y"_s}));
    shown->findChild<QPushButton *>(u"btnClose"_s)->click();
    EXPECT_EQ(appliedWhenTold.size(), 2) << "not before the window is gone";
    // A deferred deletion waits for an event loop, and the test runs none. Sending the
    // DeferredDelete events by hand frees the window now and brings the third call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(appliedWhenTold, (QStringList{u"1:Y"_s, u"1:Y"_s, u"1:Y"_s}));
    EXPECT_EQ(applied(), u"1:Y"_s);
}

INSTANTIATE_TEST_SUITE_P(Databases, ApplyUpdateFormTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
