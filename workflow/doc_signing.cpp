#include "doc_workflow.h"

#include <documents/manager/doc_manager_texts.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/doc_widgets.h>

#include <documents/filestore/file_store.h>
#include <documents/lookups/text_helpers.h>
#include <documents/store/doc_rows.h>

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <xml/garbage_file_list.h>

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString signingCryptoNotReadyText()
{
    return u"Не проинициализирована криптобиблиотека.\rНевозможно подписать документ"_s;
}

// The files one signing makes in the temporary folder, removed when it ends however it ends.
// They form a group of their own in the program's garbage list: cleaning every group would
// take the files of a signing running on another thread.
class TSigningFiles final
{
public:
    TSigningFiles()
        : m_group(u"sign-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {}
    ~TSigningFiles()
    {
        CleanGarbageFiles(m_group);
        for (const QString &file : std::as_const(m_files))
            QFile::remove(file);
    }
    Q_DISABLE_COPY_MOVE(TSigningFiles)

    // A leftover of the same name is deleted first.
    void Register(const QString &file)
    {
        RegisterGarbageFile(file, m_group);
        m_files << file;
    }
    void Add(const QString &file)
    {
        AddGarbageFile(file, m_group);
        m_files << file;
    }

private:
    QString m_group;
    QStringList m_files;
};

static QString signingFolder()
{
    const QString folder = ProgramTempDir();
    QDir().mkpath(folder);
    return folder + u'/';
}

static QString signingSignFile(const QString &file)
{
    return SignFileOf(file);
}

static void signingLogSign(int docId, ICryptoManager &crypto)
{
    AddChangeLog(docId, SettingsStore()->GetInt(u"UserID"_s), u"SIGN"_s, {}, {}, {}, {},
                 crypto.GetCurrentKeyName());
}

// The end of a signing's transaction: the status move and the "SIGN" row, committed together.
static bool signingCommit(TDocTransitionRun &run, ICryptoManager &crypto,
                          TTransactionScope &transaction)
{
    if (!run.Move())
        return false;
    signingLogSign(run.DocId(), crypto);
    transaction.Commit();
    return true;
}

// Orders of these types go to another participant on paper only.
static bool signingPaperOnlyPasses(TDocTransitionRun &run)
{
    TQuerySlot slot;
    TQVTQuery &order = slot.Open(u"select od.order_type_id, o.contrag_c from orders o inner join "
                                 "order_descriptors od on o.order_desc_id = od.order_desc_id "
                                 "where o.doc_id = :doc_id"_s,
                                 {{u"doc_id"_s, run.DocId()}});
    if (order.IsEmpty())
        return true;
    const QString type = order.GetStr(u"order_type_id"_s);
    if ((type == u"30"_s || type == u"13/0"_s) && !IsDepositoryCode(order.GetStr(u"contrag_c"_s)))
        return run.Refuse(u"Подписать невозможно. Поручение подается только в бумажном виде"_s);
    return true;
}

bool TDocWorkflow::cryptoReady(TDocTransitionRun &run)
{
    ICryptoManager *crypto = m_parts.Crypto->Manager();
    if (!crypto)
        return run.Refuse(signingCryptoNotReadyText());
    try {
        crypto->Initialize(true, false);
    } catch (const EAbort &) {
        if (!crypto->ValidataMode()) {
            LogMsgBox(u"Ошибка инициализации СКЗИ:\rКод ошибки: %1 %2"_s
                          .arg(m_parts.Crypto->LibraryErrorCode())
                          .arg(m_parts.Crypto->LibraryErrorText()),
                      nullptr, MB_ICONWARNING);
        }
        return run.Refuse(signingCryptoNotReadyText());
    }
    return true;
}

// A signing that follows status moves is checked first, and the key store's password asked, so
// that nothing moves the document towards a signing that would not come: a clerk without the
// right, an order that goes on paper only, a password question answered with "Отмена" or a
// session that does not open leave it where it stood.
bool TDocWorkflow::signingMayFollow(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::SignDocument);
    const bool ready = signingPaperOnlyPasses(run) && run.CheckPermission() && cryptoReady(run);
    m_manager.SetLastError(run.Refusal());
    return ready;
}

// A failure of these steps is the answer, with the database work rolled back and the files
// removed by the time it arrives here.
static bool signingReported(TDocTransitionRun &run, const std::function<bool()> &steps)
{
    try {
        return steps();
    } catch (const Exception &e) {
        // A lost connection is no fault of the signature: it ends the work as the loss it is,
        // and a batch says what it left unsigned.
        if (IsLostConnection(e))
            throw;
        return run.Refuse(u"Ошибка формирования подписи\r"_s + e.Message());
    }
}

// The order's XML, under the name the exchange exports it with, signed into a detached
// signature; both stored as the order's 'ORDER_XML' file.
bool TDocWorkflow::signOrderXml(TDocTransitionRun &run, ICryptoManager &crypto)
{
    const int docId = run.DocId();
    // The exporter's name may come from a template: only a plain name is put into the folder.
    const QString name = PlainFileName(m_parts.XmlExport->ExportFileName(docId));
    if (name.isEmpty())
        throw Exception(u"Нет имени файла выгрузки документа (DocID=%1)"_s.arg(docId));
    TSigningFiles files;
    const QString file = signingFolder() + name;
    files.Register(file);
    files.Register(signingSignFile(file));
    m_parts.XmlExport->WriteXml(docId, file);
    crypto.SignFile(file, false);
    const qint64 fileId =
        GetSQLValueFmt(
            u"select f.file_id from doc_file df inner join files f "
            "on df.file_id = f.file_id where f.file_type = 'XML' and df.doc_id = :doc_id"_s,
            {{u"doc_id"_s, docId}})
            .toLongLong();
    TTransactionScope transaction;
    if (fileId == -1) {
        const qint64 newId = AddToFiles(file, u"XML"_s, true, true);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   "values (:doc_id, :file_id, 'ORDER_XML')"_s,
                   {{u"doc_id"_s, docId}, {u"file_id"_s, newId}});
    } else {
        UpdateStoredFile(fileId, file, true, true);
    }
    return signingCommit(run, crypto, transaction);
}

// The signature of the order's text, kept in the order row.
bool TDocWorkflow::signOrderText(TDocTransitionRun &run, ICryptoManager &crypto)
{
    const int docId = run.DocId();
    IOrderSigner *signer = m_parts.Crypto->OrderSigner();
    if (!signer)
        throw Exception(signingCryptoNotReadyText());
    TTransactionScope transaction;
    if (GetSQLValueFmt(u"select count(*) from orders where doc_id = :doc_id"_s,
                       {{u"doc_id"_s, docId}})
            .toInt() == 0)
        throw EAbort();
    const QByteArray signature = signer->SignOrder(docId);
    ExecSQLFmt(u"update orders set signatur = :signature where doc_id = :doc_id"_s,
               {{u"signature"_s, SignatureToHex(signature.left(kSignatureBlockSize))},
                {u"doc_id"_s, docId}});
    return signingCommit(run, crypto, transaction);
}

// The stored file of a file document gets its detached signature.
static bool signingFilesDoc(TDocTransitionRun &run, ICryptoManager &crypto)
{
    const int docId = run.DocId();
    TSigningFiles files;
    const qint64 fileId = GetDocFileId(docId, TDocFileRelation::dfrFiles);
    const QString file = signingFolder() + QFileInfo(GetStoredFileTempName(fileId)).fileName();
    const QString signFile = signingSignFile(file);
    files.Add(file);
    files.Add(signFile);
    ExtractStoredFile(fileId, file, true, true);
    crypto.SignFile(file, false);
    TTransactionScope transaction;
    UpdateStoredFileSign(fileId, signFile);
    return signingCommit(run, crypto, transaction);
}

// A failure here is raised, after the rollback, as the transit processor raised it.
bool TDocWorkflow::signTranzit(TDocTransitionRun &run, ICryptoManager &crypto)
{
    // Signed afresh unless an accepted document goes on: its received signatures stay.
    const std::function<void()> registerFiles =
        m_parts.TranzitFiles->Prepare(run.DocId(), m_signingAccepted);
    TTransactionScope transaction;
    registerFiles();
    signingLogSign(run.DocId(), crypto);
    if (!run.Move())
        return false;
    transaction.Commit();
    return true;
}

bool TDocWorkflow::SignDocument(int docId)
{
    m_manager.ClearLastError();
    TDocTransitionRun run(docId, TDocTransition::SignDocument);
    // The paper-only test comes before the permission and before any crypto is touched.
    const bool done = run.CheckState() && signingPaperOnlyPasses(run) && run.CheckPermission() &&
                      run.TakeLock() && cryptoReady(run) &&
                      signByType(run, *m_parts.Crypto->Manager());
    m_manager.SetLastError(run.Refusal());
    return done;
}

bool TDocWorkflow::signByType(TDocTransitionRun &run, ICryptoManager &crypto)
{
    switch (run.State().DocType) {
    case TDocType::dtOrder:
        if (!m_manager.UpgradeDocFormat(run.DocId(), false))
            return run.Refuse(QString::fromUtf16(kDocOperationNotApplicable));
        return signingReported(run, [&] {
            return crypto.ValidataMode() ? signOrderXml(run, crypto)
                                         : signOrderText(run, crypto);
        });
    case TDocType::dtFiles:
        return signingReported(run, [&] { return signingFilesDoc(run, crypto); });
    case TDocType::dtTranzit:
        return signTranzit(run, crypto);
    default:
        return false;
    }
}

bool TDocWorkflow::SignAcceptedDocument(int docId)
{
    m_signingAccepted = true;
    const auto reset = qScopeGuard([this] { m_signingAccepted = false; });
    return SignDocument(docId);
}

void TDocWorkflow::DownloadOrderSign(int docId)
{
    m_manager.ClearLastError();
    IOrderSigner *signer = m_parts.Crypto->OrderSigner();
    if (!signer)
        throw Exception(signingCryptoNotReadyText());
    TTARNParamStore &settings = *SettingsStore();
    QString folder = settings.GetStr(u"LASTDIR"_s);
    if (folder.isEmpty())
        folder = ProgramDir();
    const std::optional<QString> chosen = DocWidgets().AskSignTextFile(
        folder, QFileInfo(GetUniqueFileName(folder + u"/OrderSign.txt"_s)).fileName());
    if (!chosen)
        return;
    QString file = *chosen;
    if (QFileInfo(file).suffix().isEmpty())
        file += u".txt"_s;
    settings.SetStr(u"LASTDIR"_s, QFileInfo(file).absolutePath());
    settings.SetSaveToIni(u"LASTDIR"_s, true);
    const QByteArray text = signer->GetSignText(docId);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(file));
    out.close();
    LogInfoMsg(u"Строка для подписи поручения сохранена в файле «"_s + file + u"»"_s);
}

bool TDocWorkflow::CheckInnerSign(int docId)
{
    m_manager.ClearLastError();
    ICryptoManager *crypto = m_parts.Crypto->Manager();
    IOrderSigner *signer = m_parts.Crypto->OrderSigner();
    if (!crypto || !signer) {
        m_manager.SetLastError(signingCryptoNotReadyText());
        return false;
    }
    const QByteArray text = signer->GetSignText(docId);
    const QString hex = GetSQLValueFmt(u"select signatur from orders where doc_id = :doc_id"_s,
                                       {{u"doc_id"_s, docId}})
                            .toString();
    return crypto->CheckStringSign(text, HexToStr(hex), true);
}

} // namespace tarn
