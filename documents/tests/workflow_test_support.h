#pragma once

#include "doc_test_database.h"

#include <documents/manager/document_manager.h>

#include <foundation/services/crypto_services.h>
#include <tests/support/scripted_messages.h>

#include <QString>
#include <QStringList>

#include <atomic>

namespace tarn::test {

// The crypto library of a test: a signature is a file beside the signed one holding "SIGN:"
// and the signed bytes. Counts its calls; any thread.
class TFakeCrypto final : public ICryptoManager
{
public:
    bool ValidataMode() const override { return Validata; }
    bool CanAttachSigns() const override { return false; }
    void Initialize(bool interactive, bool force) override;
    bool CheckStringSign(const QByteArray &text, const QByteArray &signature, bool show) override;
    QString GetCurrentKeyName() override;
    void SignFile(const QString &fileName, bool interactive) override;

    static QString KeyName() { return QStringLiteral("Ключ Иванова"); }

    bool Validata = true;
    std::atomic<int> Initialized{0};
    std::atomic<int> Signed{0};
    // GetCurrentKeyName throws, as when the session ends between signing and logging.
    std::atomic<bool> FailKeyName{false};
    // How long signing takes, as a real signature does.
    std::atomic<int> SignMs{0};
};

// The order signer of a test: the text is "text of <id>", the signature 98 bytes of 0xAB.
class TFakeOrderSigner final : public IOrderSigner
{
public:
    QByteArray GetSignText(int docId) override;
    QByteArray SignOrder(int docId) override;
};

// DocStoreTest with what the workflow reaches outside the document store: the fake crypto and
// order signer, an XML writer and an exporter whose name comes with a path, a temporary folder
// of the test's own, scripted boxes and a manager. Hooks are reset afterwards.
class WorkflowTest : public DocStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An order of the type to the addressee, with an active descriptor.
    int AddOrder(TDocStatus status, TDocKeepStatus keep = TDocKeepStatus::dksWork,
                 const QString &orderType = QStringLiteral("01"),
                 const QString &contragent = QStringLiteral("QVT000000000"));
    // Grants the permissions to the test's user, and only them.
    void GrantOnly(const QStringList &permissions);
    // Every permission the transitions check.
    void GrantAll();
    // "EVENT p1>p2" lines (with " p5" when set) of the document, oldest first.
    QStringList ChangeLog(int docId) const;
    int Count(const QString &sql, const QVariantMap &binds = {}) const;
    TDocStatus StatusOf(int docId) const;
    // What is left in the temporary folder, folders included.
    QStringList TempEntries() const;

    static QString ExportName(int docId);

    ScopedScriptedMessages m_messages;
    TDocManager m_manager;
    TFakeCrypto *m_crypto = nullptr; // owned by CryptoServices()
    std::atomic<int> m_xmlWrites{0};
    QString m_tempDir;
};

} // namespace tarn::test
