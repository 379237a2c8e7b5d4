// An empty directory met in a window of the program: the lookup dialog keeps its columns and
// says that the directory is empty and where its rows come from, in the words the program's
// composition installs.

#include <app/composition.h>

#include <crypto/crypto_services.h>
#include <directories/items/depo_account_items.h>
#include <documents/manager/doc_manager.h>
#include <foundation/dm/counters.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/select_code_form.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program's composition over a database of the parameter's kind.
class EmptyLookup : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        InstallWorkstationServices();
    }
    void TearDown() override
    {
        // What the composition made is freed as the run's end frees it.
        FreeCounterList();
        CryptoServices() = {};
        SetTranzitOperations(nullptr);
        SetDocWorkflow(nullptr);
        SetDocManager(nullptr);
        SetLookupSourceNote({});
        OnBothDatabasesWithDataModule::TearDown();
    }

    // What the installed note says of table; the note stays installed.
    static QString installedNote(const QString &table)
    {
        const TLookupSourceNote note = SetLookupSourceNote({});
        SetLookupSourceNote(note);
        return note ? note(table) : QString();
    }

    test::TempProgramDir m_home;
};

// The section types of the account section's editor, before any update of the directories.
TEST_P(EmptyLookup, SectionTypesSayTheyComeWithTheDirectoryUpdates)
{
    exec(u"delete from section_types"_s);
    const QString source = installedNote(u"section_types"_s);
    ASSERT_FALSE(source.isEmpty()) << "the composition names no source of section_types";

    TfrmDirectoryItemSection editor;
    auto *edit = editor.findChild<TCustomCodeEdit *>(u"edSectionType"_s);
    ASSERT_NE(edit, nullptr);
    test::TShotFolder shots;
    QStringList captions;
    QString note;
    bool shown = false;
    test::WhenModalShown([&](QDialog *dialog) {
        shown = true;
        QCoreApplication::processEvents();
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        ASSERT_NE(grid, nullptr);
        QHeaderView *header = grid->horizontalHeader();
        EXPECT_TRUE(header->isVisible());
        EXPECT_EQ(grid->model()->rowCount(), 0);
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            const TGridColumn column = grid->Column(i);
            if (column.Visible && !header->isSectionHidden(grid->ModelColumnOf(i)))
                captions << column.Caption;
        }
        auto *empty = dialog->findChild<QLabel *>(u"lbEmpty"_s);
        if (empty && empty->isVisible())
            note = empty->text();
        const QString db = GetParam() == test::TestDbKind::SQLite ? u"sqlite"_s : u"pg"_s;
        EXPECT_TRUE(
            test::TShotFolder::HasContent(shots.Save(*dialog, u"empty_section_types_"_s + db)));
        dialog->reject();
    });
    edit->ShowSelectDialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(captions, (QStringList{u"Код"_s, u"Наименование"_s}));
    EXPECT_TRUE(note.contains(u"Справочник «Типы разделов» пуст"_s)) << note.toStdString();
    EXPECT_TRUE(note.contains(source)) << note.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, EmptyLookup,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
