// The crypto sessions window over the crypto manager and the test PKI: the session opened
// through the window is listed with its own certificate and closed again.

#include <shell/admin/crypto_sessions.h>
#include <shell/admin/crypto_sessions_form.h>

#include <crypto/tests/crypto_manager_fixture.h>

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

INSTANTIATE_TEST_SUITE_P(FileDatabase, CryptoSessionsOverManager,
                         ::testing::Values(TestDbKind::SQLite), TestDbKindName);

} // namespace tarn::test
