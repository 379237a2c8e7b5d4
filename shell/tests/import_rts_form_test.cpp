// The dialog "Импорт поручения из ЦЭД РТС": the remembered connection file and today's date, a
// missing path and a connection that fails keep it open with their warnings, a source that
// answers runs the import and closes it; and the document manager shows it through its hook.

#include <shell/new_doc/import_rts_form.h>
#include <shell/shell_viewers.h>

#include <documents/manager/document_manager.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/db/udl_file.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/edits/date_edit.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Drives the import dialog as a clerk would, with scripted messages standing in for message boxes,
// and runs each test on both database kinds. A connection path travels from the "UDL_Path" setting
// into the dialog's edit, from there into the attempt to connect, and after a successful import
// back into the setting. The source is a real SQLite file reached through a UDL file, both kept in
// the temporary folder. The manager is tested apart from the window, with a counter in place of
// its presenter hook.
class ImportRTSFormTest : public test::DocStoreTest
{
protected:
    // Finds a widget by type and object name, so the names set in the dialog are part of what
    // these tests rely on: renaming one there stops the test at the assertion.
    template <class T> static T &Child(QDialog &dialog, const char *name)
    {
        T *child = dialog.findChild<T *>(QString::fromLatin1(name));
        Q_ASSERT(child);
        return *child;
    }

    // An exchange database without agreements, as an ODBC source over a SQLite file.
    QString EmptySource()
    {
        const QString file = m_home.filePath(u"rts.db"_s);
        {
            // The handle and the query live in this inner block because Qt requires both to be
            // gone before removeDatabase drops the named connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"rts-form-source"_s);
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(u"create table bank (code varchar(10), cor_acc varchar(20))"_s));
            // Both tables have columns but no rows, so a query over them succeeds and yields
            // nothing to import.
            EXPECT_TRUE(query.exec(
                u"create table agr (agrnum varchar(30), sparnm_c varchar(12), bparnm_c "
                "varchar(12), baccnb varchar(35), saccnb varchar(35), dealpr numeric(18, 2), "
                "paycur varchar(3), srgagr varchar(20), brgagr varchar(20), issuec "
                "varchar(12), unitsn integer, srgacc varchar(40), brgacc varchar(40), settyp "
                "integer, regist_n varchar(10), paydat_d timestamp, deldat_d timestamp, status "
                "integer, agrtime timestamp, bbankn_c varchar(10), sbankn_c varchar(10))"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"rts-form-source"_s);
        const QString udl = m_home.filePath(u"rts.udl"_s);
        // MSDASQL is the OLE DB provider over ODBC. The inner quotes keep the semicolon inside the
        // ODBC string from ending the property early.
        TUDLFile::FromItems({u"Provider=MSDASQL.1"_s,
                             u"Extended Properties=\"DRIVER=SQLite3;Database="_s + file + u"\""_s})
            .SaveToFile(udl);
        return udl;
    }

    test::TempProgramDir m_home;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(ImportRTSFormTest, RemembersTheFileAndImportsOnlyOverAConnection)
{
    const QString udl = EmptySource();
    // Stored before the dialog is built, since the edit is expected to hold it once shown. No such
    // file is created, so the same path serves as the failing connection below.
    SettingsStore()->SetStr(u"UDL_Path"_s, m_home.filePath(u"missing.udl"_s));
    TImportRTSF dialog;
    dialog.show();
    auto &path = Child<QLineEdit>(dialog, "edPath");
    EXPECT_EQ(path.text(), m_home.filePath(u"missing.udl"_s));
    EXPECT_EQ(Child<TqvtDateEdit>(dialog, "edDate").Date(), QDate::currentDate());
    EXPECT_EQ(dialog.windowTitle(), u"Импорт поручения из ЦЭД РТС"_s);
    EXPECT_EQ(Child<QPushButton>(dialog, "BitBtn1").text(), u"Импортировать"_s);
    EXPECT_EQ(Child<QPushButton>(dialog, "btnCancel").text(), u"Отмена"_s);
    if (GetParam() == test::TestDbKind::SQLite) {
        const test::TShotFolder shots;
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.SaveWithTitleBar(dialog, u"import_rts"_s)));
    }

    // No path, then a file that leads nowhere: warned, the dialog stays.
    struct TCase
    {
        QString Path;
        QString Warning;
    };
    for (const TCase &c : {TCase{QString(), u"Не введен путь к файлу"_s},
                           TCase{m_home.filePath(u"missing.udl"_s), u"Нет соединения с БД"_s}}) {
        // Messages accumulate over the test; the count taken here lets mid() leave just those of
        // this click, and exactly one is expected.
        const qsizetype before = m_messages->Shown().size();
        path.setText(c.Path);
        dialog.BitBtn1Click();
        EXPECT_EQ(m_messages->Shown().mid(before), QStringList{c.Warning});
        EXPECT_TRUE(dialog.isVisible());
        // Zero is also the result of a rejected dialog, so the visibility check above is what
        // proves it stayed open.
        EXPECT_EQ(dialog.result(), 0);
    }

    // A source that answers: the import runs and the dialog closes; the file is remembered.
    const qsizetype before = m_messages->Shown().size();
    path.setText(udl);
    dialog.BitBtn1Click();
    EXPECT_EQ(m_messages->Shown().size(), before) << m_messages->Shown().join(u'|').toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(SettingsStore()->GetStr(u"UDL_Path"_s), udl);
    // A second dialog, built afresh, must pick the path up from the settings.
    EXPECT_EQ(TImportRTSF().findChild<QLineEdit *>(u"edPath"_s)->text(), udl);
}

TEST_P(ImportRTSFormTest, TheManagerShowsTheDialogThroughItsPresenter)
{
    TDocManager manager;
    // Must run while the hook is still empty: with nothing to show the dialog, the call throws.
    EXPECT_THROW(manager.LoadFromRTS(), EInfoException);
    int shown = 0;
    manager.Parts().Presenter.ShowImportFromRTSDialog = [&shown] { ++shown; };
    EXPECT_TRUE(manager.LoadFromRTS());
    EXPECT_EQ(shown, 1);
    // The shell's own hook is checked for presence but not called.
    EXPECT_TRUE(bool(ShellDocPresenter().ShowImportFromRTSDialog));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ImportRTSFormTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
