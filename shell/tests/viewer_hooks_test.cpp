#include "file_url_catcher.h"

#include <shell/viewer_hooks.h>

#include <documents/manager/doc_manager.h>
#include <platform/core/exceptions.h>
#include <tests/support/temp_program_dir.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The program's viewers: a file goes to the desktop as a local file link; printing, which the
// desktop offers programs no command for, refuses rather than opening it; the main view makes
// the created document current even before the main window exists.
TEST(ViewerHooks, InstalledViewersOpenOnTheDesktopRefusePrintAndMakeTheDocumentCurrent)
{
    ViewerHooks().OpenWithDesktop = {};
    RegisterViewerHooks();
    const TDocPresenter presenter = ShellDocPresenter();
    ASSERT_TRUE(presenter.ShowDocumentInMainView);
    ASSERT_TRUE(ViewerHooks().OpenWithDesktop);
    test::TempProgramDir home;
    const QString file = home.writeFile(u"Tmp/письмо 1.doc"_s, "body");
    test::FileUrlCatcher desktop;

    EXPECT_TRUE(ViewerHooks().OpenWithDesktop(file, false));
    EXPECT_EQ(desktop.taken, QList<QUrl>{QUrl::fromLocalFile(file)});

    try {
        ViewerHooks().OpenWithDesktop(file, true);
        ADD_FAILURE() << "printing answered as if the file was printed";
    } catch (const EInfoException &e) {
        EXPECT_EQ(e.Message(), u"Файл письмо 1.doc невозможно напечатать отсюда: рабочий стол "
                               u"не дает программам команды печати. Откройте файл и "
                               u"напечатайте его из его приложения."_s);
    }
    EXPECT_EQ(desktop.taken.size(), 1) << "a refused print opens nothing";

    SetCurrentDocID(0);
    presenter.ShowDocumentInMainView(42, 5);
    EXPECT_EQ(CurrentDocID(), 42);

    SetCurrentDocID(0);
    ViewerHooks().OpenWithDesktop = {};
}

} // namespace tarn
