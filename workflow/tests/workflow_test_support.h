#pragma once

#include <documents/tests/doc_test_database.h>

#include <documents/manager/document_manager.h>
#include <workflow/doc_workflow.h>

#include <crypto/crypto_services.h>
#include <tests/support/scripted_messages.h>

#include <functional>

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
    // Runs as each file is signed, before the signature is written (GUI-thread tests only).
    std::function<void()> OnSign;
    // Initialize aborts, as when the clerk answers the key store's password with "Отмена".
    std::atomic<bool> CancelInitialize{false};
};

// The order signer of a test: the text is "text of <id>", the signature 98 bytes of 0xAB.
class TFakeOrderSigner final : public IOrderSigner
{
public:
    QByteArray GetSignText(int docId) override;
    QByteArray SignOrder(int docId) override;
};

// The workflow's crypto part of a test: the fake crypto and order signer, and a library error.
class TFakeWorkflowCrypto final : public IWorkflowCrypto
{
public:
    ICryptoManager *Manager() override { return &Crypto; }
    IOrderSigner *OrderSigner() override { return &Signer; }
    int LibraryErrorCode() override { return 7; }
    QString LibraryErrorText() override { return QStringLiteral("Нет ключа"); }

    TFakeCrypto Crypto;
    TFakeOrderSigner Signer;
};

// An XML writer and an exporter whose name comes with a path (only its last part may be used);
// counts the writes in writes.
class TFakeXmlExport final : public IDocXmlExport
{
public:
    explicit TFakeXmlExport(std::atomic<int> &writes)
        : m_writes(writes)
    {}
    QString ExportFileName(int docId) override;
    void WriteXml(int docId, const QString &fileName) override;

private:
    std::atomic<int> &m_writes;
};

// The transit processor of a test: Prepare runs OnPrepare (unset: refused as not connected);
// DeletePrepared counts.
class TFakeTranzitFiles final : public ITranzitFiles
{
public:
    std::function<void()> Prepare(int docId, bool keepSignature) override;
    void DeletePrepared(int) override { ++Deleted; }

    std::function<std::function<void()>(int docId, bool keepSignature)> OnPrepare;
    std::atomic<int> Deleted{0};
};

// The transport of a test: Sender is the active one (none when null), OnSend sees the files.
class TFakeSending final : public IPackageSending
{
public:
    IOrderSender *ActiveSender() override { return Sender; }
    void SendFiles(IOrderSender &sender, const QStringList &files) override
    {
        if (OnSend)
            OnSend(sender, files);
    }

    IOrderSender *Sender = nullptr;
    std::function<void(IOrderSender &sender, const QStringList &files)> OnSend;
};

// DocStoreTest with a manager and a workflow made with fake parts (crypto, order signer, XML
// export, transit files, sending), a temporary folder of the test's own and scripted boxes.
class WorkflowTest : public DocStoreTest
{
public:
    // The plain name the fake exporter gives the document.
    static QString ExportName(int docId);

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

    ScopedScriptedMessages m_messages;
    std::atomic<int> m_xmlWrites{0};
    // The parts below are owned by m_workflow.
    TFakeCrypto *m_crypto = nullptr;
    TFakeTranzitFiles *m_tranzit = nullptr;
    TFakeSending *m_sending = nullptr;
    TDocManager m_manager;
    TDocWorkflow m_workflow{m_manager, makeParts()};
    QString m_tempDir;

private:
    TDocWorkflowParts makeParts();
};

} // namespace tarn::test
