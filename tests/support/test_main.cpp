// The main of every test executable: a QApplication on the offscreen platform, so widget tests
// run headless in the same executables, with the foundation's widgets installed as the program
// installs them (message boxes, the extended box, the action log window).

#include <foundation/widgets/foundation_widgets.h>
#include <foundation/widgets/ui_support/qt_translations.h>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Set here, not through CTest: gtest_discover_tests keeps only one environment variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Windows render as the program shows them: Qt's own texts in Russian.
    tarn::InstallQtTranslations();
    tarn::RegisterFoundationWidgets();
    return RUN_ALL_TESTS();
}
