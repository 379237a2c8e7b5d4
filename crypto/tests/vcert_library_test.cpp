/*
 * Checks how the certificate library is bound at run time. Each test puts the real library, a fake
 * one with few entries or nothing into a temporary program folder and then calls the Vcert
 * functions, which load the library on first use if nobody has. An entry that cannot be found
 * raises an exception with its name. The loaded library is shared by the whole process, so it is
 * freed after each test.
 */
#include <crypto/vcert_library.h>

#include <platform/core/exceptions.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/build_paths.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class VcertLibraryTest : public ::testing::Test
{
protected:
    // Runs before m_dir is destroyed, so the library is let go before its folder disappears.
    void TearDown() override { FreeValidataLibrary(); }

    QString Installed() const { return m_dir.filePath(VcertLibraryFileName()); }
    // A failed ASSERT returns only from this function; the test itself would run on without the
    // library.
    void Install(test::TBuiltFile library) const
    {
        ASSERT_TRUE(QFile::copy(test::BuiltFile(library), Installed()));
    }
    // The text a missing entry raises.
    QString Missing(const char *entry, const QString &version = {}) const
    {
        QString text = u"Функция "_s + QString::fromLatin1(entry) + u" не найдена в библиотеке "_s +
                       Installed() +
                       u".\rВозможно, библиотека повреждена или изменена.\rПроверьте "
                       u"правильность инсталляции ПО «Справочник сертификатов»\r"
                       u"Криптобиблиотека: ГОСТ Р 34.10 на OpenSSL (libtarncrypto)"_s;
        if (!version.isEmpty())
            text += u"\rВерсия «Справочника сертификатов» должна быть не ниже "_s + version;
        return text;
    }
    // When nothing is raised the marker text is returned, so the comparison fails with a readable
    // reason.
    template <typename Fn> static QString RaisedText(Fn &&fn)
    {
        try {
            fn();
        } catch (const Exception &e) {
            return e.Message();
        }
        return u"(nothing raised)"_s;
    }

    test::TempProgramDir m_dir;
};

TEST_F(VcertLibraryTest, LoadsTheLibraryFromTheProgramFolderAndCallsIt)
{
    Install(test::TBuiltFile::CryptoLibrary);
    ASSERT_TRUE(LoadValidataLibrary());
    EXPECT_EQ(ValidataLibraryPath(), Installed());
    char text[1024] = {};
    EXPECT_EQ(VcertGetErrorText(VCERT_E_NOT_FOUND, text, sizeof text), VCERT_OK);
    EXPECT_EQ(QString::fromUtf8(text), u"Сертификат не найден"_s);
    EXPECT_TRUE(HasVcertAttachDetach());
    // Recent entries pass the version rule of the real library.
    EXPECT_EQ(VcertCtrl(nullptr, VCERT_CTRL_UPDATE_CRLS, text, sizeof text), VCERT_E_PARAM);
    // The parameter error comes from the library, which shows that the entry was found and called.
    const VCERT_CONTEXT contexts[] = {nullptr};
    uint32_t results[1] = {};
    EXPECT_EQ(VcertContainerEncryptFile(contexts, nullptr, "in", results, "out"), VCERT_E_PARAM);
}

TEST_F(VcertLibraryTest, RefusesALibraryGivenByARelativeName)
{
    Install(test::TBuiltFile::CryptoLibrary);
    const QString previous = QDir::currentPath();
    // The current folder now holds the library, so the bare name would resolve; it is refused for
    // being relative, not for being absent.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    for (const QString &name : {VcertLibraryFileName(), u"./libtarncrypto.so"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(LoadValidataLibrary(name));
        EXPECT_TRUE(ValidataLibraryPath().isEmpty());
    }
    // The current folder belongs to the whole process and is put back for later tests.
    QDir::setCurrent(previous);
}

TEST_F(VcertLibraryTest, ReportsMissingEntriesAndTooOldVersionsAndTriesAgain)
{
    Install(test::TBuiltFile::FakeVcertLibrary);
    char text[64] = {};
    EXPECT_EQ(VcertGetErrorText(7, text, sizeof text), VCERT_OK);
    EXPECT_STREQ(text, "fake 7");
    EXPECT_EQ(RaisedText([] { VcertSignFile(nullptr, nullptr, "a", nullptr, "b"); }),
              Missing("VCERT_SignFile"));
    // The same call again: a failed lookup must raise each time, not leave an empty entry to be
    // called.
    EXPECT_EQ(RaisedText([] { VcertSignFile(nullptr, nullptr, "a", nullptr, "b"); }),
              Missing("VCERT_SignFile"));
    EXPECT_EQ(RaisedText([&text] { VcertCtrl(nullptr, 4, text, sizeof text); }),
              Missing("VCERT_Ctrl", u"3.0.123.0"_s));
    EXPECT_EQ(
        RaisedText([] { VcertContainerDecryptFile(nullptr, nullptr, "a", nullptr, nullptr, "b"); }),
        Missing("VCERT_ContainerDecryptFile", u"4.0.212.3"_s));
    // Asking whether the pair exists answers false where calling a missing entry would raise.
    EXPECT_FALSE(HasVcertAttachDetach());
}

TEST_F(VcertLibraryTest, WithoutTheLibraryEveryCallReportsTheMissingEntry)
{
    EXPECT_FALSE(LoadValidataLibrary());
    // The text names the path where the library was expected, even though no file is there.
    EXPECT_EQ(RaisedText([] { VcertUninitialize(nullptr); }), Missing("VCERT_Uninitialize"));
    EXPECT_FALSE(HasVcertAttachDetach());
}

} // namespace tarn
