#include <foundation/core/program_temp_dir.h>

#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The folder of setting TempDir of a test, and the system's temporary folder as the program
// sees it (the test main gives each test program one of its own).
class ProgramTempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        CreateSettingsStore()->SetStr(u"TempDir"_s, m_root.path());
    }
    void TearDown() override { FreeSettingsStore(); }

    // The id of a process that has ended.
    static qint64 GonePid()
    {
        QProcess process;
        process.start(u"true"_s, QStringList());
        process.waitForFinished();
        return process.processId() > 0 ? process.processId() : 999999999;
    }
    static QString Make(const QString &root, const QString &name)
    {
        EXPECT_TRUE(QDir().mkpath(root + u'/' + name + u"/inner"_s));
        QFile file(root + u'/' + name + u"/inner/letter.xml"_s);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return root + u'/' + name;
    }

    QTemporaryDir m_root;
};

// What the start-up removes: the program's folders whose process is gone, whatever their
// prefix, in the folder of setting TempDir; only the sessions' own ones in the system's
// temporary folder, which other programs share; folders of earlier versions that did not
// name their process only in the former. Running sessions, the receive runs' folders (put
// right by their own clean-up), links and others' folders stay.
TEST_F(ProgramTempDirTest, StartUpRemovesOnlyFoldersOfProcessesThatAreGone)
{
    const QString gone = QString::number(GonePid());
    const QString alive = QString::number(QCoreApplication::applicationPid());
    const QString system = QDir::tempPath();
    ASSERT_NE(QDir::cleanPath(system), QDir::cleanPath(m_root.path()));
    struct Case
    {
        QString root;
        QString name;
        bool removed;
    };
    const Case cases[] = {
        {m_root.path(), u"tarn-%1-AbC123"_s.arg(gone), true},
        {m_root.path(), u"temptrzdoc-%1-AbC123"_s.arg(gone), true},
        {m_root.path(), u"trzletter-%1-xYz789"_s.arg(gone), true},
        {m_root.path(), u"tarn-AbC123"_s, true},
        {m_root.path(), u"tarn-%1-AbC123"_s.arg(alive), false},
        {m_root.path(), u"recv-%1-AbC123"_s.arg(gone), false},
        {m_root.path(), u"Import"_s, false},
        {m_root.path(), u"tarn-%1-AbC12"_s.arg(gone), false},
        {system, u"tarn-%1-QwE456"_s.arg(gone), true},
        {system, u"temptrzdoc-%1-QwE456"_s.arg(gone), false},
        {system, u"tarn-QwE456"_s, false},
    };
    for (const Case &c : cases)
        Make(c.root, c.name);
    const QString target = Make(m_root.path(), u"elsewhere"_s);
    const QString link = m_root.filePath(u"tarn-%1-LnK000"_s.arg(gone));
    ASSERT_TRUE(QFile::link(target, link));

    RemoveStaleProgramTempDirs({u"recv"_s});

    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.root + u'/' + c.name).toStdString());
        EXPECT_EQ(QFileInfo::exists(c.root + u'/' + c.name), !c.removed);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target + u"/inner/letter.xml"_s)) << "a link is never followed";
    for (const Case &c : cases)
        QDir(c.root + u'/' + c.name).removeRecursively();
}

// A copy of received or stored content is its owner's alone, in the program's temporary
// folders and wherever else it is written, an existing file it replaces included.
TEST_F(ProgramTempDirTest, ReplacingFilesAreTheirOwnersAloneWhereverTheyAreWritten)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString inside = CreatePrivateTempDir(u"view"_s) + u"/letter.rtf"_s;
    const QString outside = elsewhere.filePath(u"letter.rtf"_s);
    const QString replaced = elsewhere.filePath(u"old.rtf"_s);
    {
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_TRUE(old.setPermissions(old.permissions() | QFile::ReadGroup | QFile::ReadOther));
    }
    for (const QString &target : {inside, outside, replaced}) {
        TReplacingFile file(target);
        file.Write("{\\rtf1 }");
        file.Commit();
        EXPECT_EQ(QFile::permissions(target),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
            << target.toStdString();
    }
    EXPECT_TRUE(IsInProgramTemp(inside));
    EXPECT_FALSE(IsInProgramTemp(outside));
}

} // namespace
} // namespace tarn
