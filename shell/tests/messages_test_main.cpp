// The main of the shell's tests that need the workstation's own application object: events go
// through its failure handling exactly as in the program.

#include <shell/tarn_application.h>

#include <foundation/system/file_version.h>
#include <foundation/widgets/foundation_widgets.h>
#include <foundation/widgets/ui_support/qt_translations.h>

#include <gtest/gtest.h>

// The version the failure texts of these tests show.
TARN_EMBED_FILE_VERSION(7, 12, 0, 345);

int main(int argc, char **argv)
{
    // An offscreen platform given with its options stays (a screen of 1,280 by 800 for a look
    // at the pictures: "offscreen:configfile=<json naming the screen>").
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    tarn::TTarnApplication app(argc, argv);
    tarn::InstallQtTranslations();
    tarn::RegisterFoundationWidgets();
    return RUN_ALL_TESTS();
}
