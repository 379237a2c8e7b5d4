#pragma once

#include <exchange/outgoing/order_sender.h>

#include <crypto/tests/crypto_test_env.h>
#include <tests/support/peer_tools.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace tarn::test {

// A transport that copies each package into a folder, and can fail before a given package as a
// dropped line does, or kill its process after the first.
class TFolderTestSender final : public TOrderSender
{
public:
    TFolderTestSender(TTransportType kind, QString folder)
        : TOrderSender(kind)
        , m_folder(std::move(folder))
    {
        ShowResult = false;
        QDir().mkpath(m_folder);
    }
    void SaveParams() override {}
    void TransmitFiles(const QStringList &files) override
    {
        TOrderSender::TransmitFiles(files);
        for (const QString &file : files) {
            if (FailBefore == Handed)
                RaiseSenderError(QStringLiteral("Связь прервана"), 1);
            ASSERT_TRUE(QFile::copy(file, m_folder + u'/' + QFileInfo(file).fileName()));
            PackageLeft(file);
            ++Handed;
            if (WhileHanding)
                WhileHanding();
            if (KillAfterFirst)
                ::raise(SIGKILL);
        }
    }
    QStringList Sent() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }
    QString Path(const QString &name) const { return m_folder + u'/' + name; }

    int FailBefore = -1;
    bool KillAfterFirst = false;
    // Runs after each package has left: what another session does meanwhile.
    std::function<void()> WhileHanding;
    int Handed = 0;

private:
    QString m_folder;
};

// Decrypts a package for the test PKI's depository, tests the zip with unzip, checks that no
// entry has a folder and that each verifies against the PKI's root, and writes each entry's
// content into outDir under the entry's name; returns the entries.
inline QStringList OpenTestPackage(const TCryptoTestEnv &env, const QString &package,
                                   const QString &outDir)
{
    const TestPki &pki = env.Pki();
    const QString zip = env.File(QStringLiteral("open.zip"));
    EXPECT_EQ(
        pki.Openssl({QStringLiteral("cms"), QStringLiteral("-decrypt"), QStringLiteral("-binary"),
                     QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"),
                     package, QStringLiteral("-recip"), pki.File(QStringLiteral("depo.pem")),
                     QStringLiteral("-inkey"), pki.File(QStringLiteral("depo.key")),
                     QStringLiteral("-out"), zip}),
        0);
    RunPeer(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
    const QStringList entries =
        QString::fromUtf8(RunPeer(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}))
            .split(u'\n', Qt::SkipEmptyParts);
    const QString dir = env.File(QStringLiteral("open"));
    QDir(dir).removeRecursively();
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    RunPeer(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), dir});
    for (const QString &entry : entries) {
        EXPECT_FALSE(entry.contains(u'/')) << entry.toStdString();
        EXPECT_EQ(pki.Openssl({QStringLiteral("cms"), QStringLiteral("-verify"),
                               QStringLiteral("-binary"), QStringLiteral("-inform"),
                               QStringLiteral("DER"), QStringLiteral("-in"), dir + u'/' + entry,
                               QStringLiteral("-CAfile"), pki.File(QStringLiteral("root.pem")),
                               QStringLiteral("-out"), outDir + u'/' + entry}),
                  0)
            << entry.toStdString();
    }
    return entries;
}

} // namespace tarn::test
