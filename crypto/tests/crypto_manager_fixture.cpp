/*
 * Sets up and takes down what the crypto manager tests run on, and wraps the openssl cms calls
 * that check the manager's output and make input for it. SetUp builds the environment over the
 * base fixture's database. The openssl helpers take certificates and keys from that environment's
 * test PKI, so they work only between SetUp and TearDown. ChooseInNextFileDialog has to be called
 * before the call that opens the dialog, because it leaves a handler for the next modal window.
 */
#include "crypto_manager_fixture.h"

#include <ui/dialogs/file_dialogs.h>
#include <ui/tests/modal_dialog.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void CryptoManagerTest::SetUp()
{
    OnBothDatabasesWithDataModule::SetUp();
    // A skip in the base SetUp leaves just that function, so without this check the environment
    // would be built after a skipped set-up.
    if (IsSkipped())
        return;
    m_env = std::make_unique<TCryptoTestEnv>(LocalStoreName());
    ASSERT_EQ(m_env->Error(), QString());
}

void CryptoManagerTest::TearDown()
{
    // Released while the database is still up; left to the destructor, it would outlive the base
    // TearDown. After a skip the pointer is null and reset() does nothing.
    m_env.reset();
    OnBothDatabasesWithDataModule::TearDown();
}

QByteArray CryptoManagerTest::SomeData(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // Position 1 gives 7919 >> 3 = 989, stored as its low byte 221. The product stays within int
    // up to size 271182.
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7919) >> 3);
    return data;
}

int CryptoManagerTest::OpensslSign(const QString &signer, const QString &data, const QString &sign,
                                   bool withCertificate) const
{
    QStringList arguments = {u"cms"_s,
                             u"-sign"_s,
                             u"-binary"_s,
                             u"-in"_s,
                             data,
                             u"-signer"_s,
                             Pki(signer + u".pem"_s),
                             u"-inkey"_s,
                             Pki(signer + u".key"_s),
                             u"-outform"_s,
                             u"DER"_s,
                             u"-out"_s,
                             sign};
    if (!withCertificate)
        arguments << u"-nocerts"_s;
    return Openssl(arguments);
}

int CryptoManagerTest::OpensslVerify(const QString &sign, const QString &data,
                                     const QString &out) const
{
    QStringList arguments = {u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s,      u"DER"_s,
                             u"-in"_s, sign,         u"-CAfile"_s, Pki(u"root.pem"_s)};
    // Empty data means an attached signature: without -content openssl takes the content from the
    // message itself.
    if (!data.isEmpty())
        arguments << u"-content"_s << data;
    arguments << u"-out"_s << out;
    return Openssl(arguments);
}

int CryptoManagerTest::OpensslDecrypt(const QString &envelope, const QString &recipient,
                                      const QString &out) const
{
    return Openssl({u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                    envelope, u"-recip"_s, Pki(recipient + u".pem"_s), u"-inkey"_s,
                    Pki(recipient + u".key"_s), u"-out"_s, out});
}

bool CryptoManagerTest::Shown(const QString &text) const
{
    for (const QString &shown : m_messages->Shown()) {
        if (shown.contains(text))
            return true;
    }
    return false;
}

void ChooseInNextFileDialog(const QString &file, bool detached)
{
    // Captured by value, since the handler runs after this function has returned.
    WhenModalShown([file, detached](QDialog *shown) {
        auto *dialog = qobject_cast<TabFileDialog *>(shown);
        ASSERT_NE(dialog, nullptr);
        if (detached)
            dialog->SetAdditionalCheckValue(true);
        dialog->selectFile(file);
        shown->accept();
    });
}

} // namespace tarn::test
