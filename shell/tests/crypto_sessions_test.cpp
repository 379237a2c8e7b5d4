// The crypto sessions window over the crypto manager and the test PKI: the session opened
// through the window is listed with its own certificate and closed again.

#include <shell/admin/crypto_sessions.h>
#include <shell/admin/crypto_sessions_form.h>

#include <shell/exception_handler.h>

#include <crypto/tests/crypto_manager_fixture.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_pki.h>

#include <QPushButton>
#include <QTreeWidget>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

using CryptoSessionsOverManager = CryptoManagerTest;

TEST_P(CryptoSessionsOverManager, OpensListsAndStopsTheSessionsOfTheCertificateLibrary)
{
    TCryptoManagerSessions sessions(Manager());
    TfrmCryptoSessions window(sessions);
    auto &list = *window.findChild<QTreeWidget *>(u"lvSessions"_s);
    EXPECT_EQ(list.topLevelItemCount(), 0);

    window.findChild<QPushButton *>(u"btnInit"_s)->click();
    EXPECT_EQ(m_env->Prompts(), 1) << "the password is asked as at every opening";
    ASSERT_TRUE(Manager().IsInitialized());
    ASSERT_EQ(list.topLevelItemCount(), 1);
    const TCertInfo &own = Manager().Wrapper().MyCert(0);
    EXPECT_TRUE(own.Owner.contains(u"Own Participant"_s)) << own.Owner.toStdString();
    EXPECT_EQ(list.topLevelItem(0)->text(0), own.Owner);
    EXPECT_EQ(list.topLevelItem(0)->text(1), own.KeyId);
    EXPECT_EQ(list.topLevelItem(0)->text(2), own.Algorithm);
    EXPECT_FALSE(own.KeyId.isEmpty());

    window.findChild<QPushButton *>(u"btnStop"_s)->click();
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// An installation without a crypto profile: "Инициализировать" says so as the user's to mend,
// naming the profile file and the command that makes a profile, never as an internal error of
// the program, and no session opens. The clerk does as it says while the program runs, and the
// same button then opens the session: the profile file is read again once it changed.
TEST_P(CryptoSessionsOverManager, WithoutAProfileInitialisingSaysHowToMakeOne)
{
    const QString none = File(u"без-профилей.ini"_s);
    m_env->Wrapper().SetProfileFile(none);
    TCryptoManagerSessions sessions(Manager());
    TfrmCryptoSessions window(sessions);
    try {
        window.findChild<QPushButton *>(u"btnInit"_s)->click();
        ADD_FAILURE() << "a session opened without a profile";
    } catch (const Exception &e) {
        // What the program's event handler does with what escapes a button's handler.
        aeEventHandlerException(e);
    }
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Нет ни одного профиля\rВ файле "_s + none +
                          u" не описан ни один криптографический профиль. Создайте профиль "
                          "программой tarn-certmgr (команда create-profile) и повторите "
                          "действие."_s});
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(m_env->Prompts(), 0);

    ASSERT_EQ(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, none, u"--name"_s, u"Основной"_s,
                                u"--base"_s, File(u"profile"_s)},
                               {}),
              0);
    window.findChild<QPushButton *>(u"btnInit"_s)->click();
    EXPECT_TRUE(Manager().IsInitialized()) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(m_env->Prompts(), 1);
    EXPECT_EQ(window.findChild<QTreeWidget *>(u"lvSessions"_s)->topLevelItemCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(FileDatabase, CryptoSessionsOverManager,
                         ::testing::Values(TestDbKind::SQLite), TestDbKindName);

} // namespace tarn::test
