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
        SetLookupDirectoryInfo({});
        OnBothDatabasesWithDataModule::TearDown();
    }

    // What the installed answerer says of table; it stays installed.
    static TLookupDirectory installedInfo(const QString &table)
    {
        const TLookupDirectoryInfo info = SetLookupDirectoryInfo({});
        SetLookupDirectoryInfo(info);
        return info ? info(table) : TLookupDirectory{};
    }

    // What the lookup dialog edit opens shows: its columns' captions and the note under them
    // (empty when the dialog shows rows). Its picture is kept under shot.
    struct TShownLookup
    {
        QStringList captions;
        QString note;
    };
    TShownLookup shownLookup(TCustomCodeEdit &edit, const QString &shot)
    {
        TShownLookup shown;
        bool opened = false;
        test::WhenModalShown([&](QDialog *dialog) {
            opened = true;
            QCoreApplication::processEvents();
            auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
            ASSERT_NE(grid, nullptr);
            QHeaderView *header = grid->horizontalHeader();
            EXPECT_TRUE(header->isVisible());
            EXPECT_EQ(grid->model()->rowCount(), 0);
            for (int i = 0; i < grid->ColumnCount(); ++i) {
                const TGridColumn column = grid->Column(i);
                if (column.Visible && !header->isSectionHidden(grid->ModelColumnOf(i)))
                    shown.captions << column.Caption;
            }
            auto *empty = dialog->findChild<QLabel *>(u"lbEmpty"_s);
            if (empty && empty->isVisible())
                shown.note = empty->text();
            const QString db = GetParam() == test::TestDbKind::SQLite ? u"sqlite"_s : u"pg"_s;
            EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*dialog, shot + db)));
            dialog->reject();
        });
        edit.ShowSelectDialog();
        EXPECT_TRUE(opened);
        return shown;
    }

    test::TShotFolder m_shots;

    test::TempProgramDir m_home;
};

// The section types of the account section's editor, before any update of the directories.
TEST_P(EmptyLookup, SectionTypesSayTheyComeWithTheDirectoryUpdates)
{
    exec(u"delete from section_types"_s);
    const QString source = installedInfo(u"section_types"_s).Source;
    ASSERT_FALSE(source.isEmpty()) << "the composition names no source of section_types";

    TfrmDirectoryItemSection editor;
    auto *edit = editor.findChild<TCustomCodeEdit *>(u"edSectionType"_s);
    ASSERT_NE(edit, nullptr);
    const TShownLookup shown = shownLookup(*edit, u"empty_section_types_"_s);
    EXPECT_EQ(shown.captions, (QStringList{u"Код"_s, u"Наименование"_s}));
    EXPECT_TRUE(shown.note.contains(u"Справочник «Типы разделов» пуст"_s))
        << shown.note.toStdString();
    EXPECT_TRUE(shown.note.contains(source)) << shown.note.toStdString();
}

// Order 62's account of a depositor who has accounts, but no inter-depository one: the note
// names the directory of accounts and says it has no rows for the choice; the caption's
// "Депоненты" is not said to be empty. With no account at all, that directory is empty.
TEST_P(EmptyLookup, AnAccountLookupNamesTheAccountsNotTheDirectoryItsCaptionMentions)
{
    exec(u"delete from accounts"_s);
    exec(u"insert into accounts (person_code, account_code, account_type) "
         "values ('DEP000000001', 'MS0000000022', 'S')"_s);
    QWidget form;
    auto *edit = new TCodeEdit(&form);
    edit->SetFieldCode(u"account_code"_s);
    edit->SetFieldName(u"account_type"_s);
    edit->SetSQLText(u"select account_type, account_code from accounts where person_code = "
                     ":person_code and account_type = 'L'"_s,
                     {{u"person_code"_s, u"DEP000000001"_s}});
    edit->SetCaptionDialog(
        u"Междепозитарный счет депонента DEP000000001. Справочник \"Депоненты\""_s);
    const QString narrowed = shownLookup(*edit, u"empty_l_accounts_"_s).note;
    EXPECT_TRUE(narrowed.startsWith(u"В справочнике «Счета» нет строк для этого выбора"_s))
        << narrowed.toStdString();
    EXPECT_FALSE(narrowed.contains(u"пуст"_s)) << narrowed.toStdString();

    exec(u"delete from accounts"_s);
    edit->RefreshDictionary();
    const QString empty = shownLookup(*edit, u"empty_accounts_"_s).note;
    EXPECT_TRUE(empty.startsWith(u"Справочник «Счета» пуст"_s)) << empty.toStdString();
    EXPECT_FALSE(empty.contains(u"«Депоненты»"_s)) << empty.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, EmptyLookup,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
