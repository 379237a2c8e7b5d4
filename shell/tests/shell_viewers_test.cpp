#include <shell/shell_viewers.h>

#include <documents/manager/doc_manager.h>
#include <platform/core/exceptions.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/temp_program_dir.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The program's viewers: a file goes to the desktop as a local file link; printing, which the
// desktop offers programs no command for, refuses rather than opening it; the main view makes
// the created document current even before the main window exists.
TEST(ShellViewers, FilesOpenOnTheDesktopPrintingRefusesAndTheMainViewMakesTheDocumentCurrent)
{
    const TDocPresenter presenter = ShellDocPresenter();
    ASSERT_TRUE(presenter.ShowDocumentInMainView);
    test::TempProgramDir home;
    const QString file = home.writeFile(u"Tmp/письмо 1.doc"_s, "body");
    test::DesktopRecorder desktop;

    EXPECT_TRUE(OpenFileOnDesktop(file, false));
    EXPECT_EQ(desktop.opened(), QStringList{file});

    try {
        OpenFileOnDesktop(file, true);
        ADD_FAILURE() << "printing answered as if the file was printed";
    } catch (const EInfoException &e) {
        EXPECT_EQ(e.Message(), u"Файл письмо 1.doc невозможно напечатать отсюда: рабочий стол "
                               u"не дает программам команды печати. Откройте файл и "
                               u"напечатайте его из его приложения."_s);
    }
    EXPECT_EQ(desktop.opened().size(), 1) << "a refused print opens nothing";

    SetCurrentDocID(0);
    presenter.ShowDocumentInMainView(42, 5);
    EXPECT_EQ(CurrentDocID(), 42);
    SetCurrentDocID(0);
}

} // namespace tarn
