// The main of every test executable: a QApplication on the offscreen platform, so widget tests
// run headless in the same executables, with the foundation's widgets installed as the program
// installs them (message boxes, the extended box, the action log window). Each executable gets a
// temporary folder of its own: CTest runs many at once, and a test that checks what a run leaves in
// the program's temporary folder must not see another process's files, nor one executable's
// dialogs the state another left in the user's configuration.

#include <foundation/widgets/foundation_widgets.h>
#include <foundation/widgets/ui_support/qt_translations.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

int main(int argc, char **argv)
{
    // Before anything reads a locale: Qt's own windows write Russian dates, as in the program.
    tarn::UseRussianDatesInQtWindows();
    // Set here, not through CTest: gtest_discover_tests keeps only one environment variable.
    // An offscreen platform given with its options stays (a screen of 1,280 by 800 for a look
    // at the pictures: "offscreen:configfile=<json naming the screen>").
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir ownTemp(QDir::tempPath() + QStringLiteral("/tarn-test-XXXXXX"));
    // Pictures kept on request (TARN_KEEP_SHOTS) are in it: then it stays.
    ownTemp.setAutoRemove(qEnvironmentVariableIsEmpty("TARN_KEEP_SHOTS"));
    if (ownTemp.isValid()) {
        // Open to every user as /tmp is: some tests drop to another user.
        ::chmod(QFile::encodeName(ownTemp.path()).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(ownTemp.path()));
        // Qt keeps its dialogs' state (a file dialog's sidebar, its columns) in the user's
        // configuration: executables running at once would read each other's.
        const QString config = ownTemp.path() + QStringLiteral("/config");
        QDir().mkpath(config);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Windows render as the program shows them: Qt's own texts in Russian.
    tarn::InstallQtTranslations();
    tarn::FitQtFileDialogColumns();
    tarn::RegisterFoundationWidgets();
    return RUN_ALL_TESTS();
}
