/*
 * Turns one stored transit document into signed files and a covering letter. Construction reads
 * the document's current tranzit_docs row, whose order type decides which files are read and how
 * they are prepared. PrepareFiles extracts or generates files in a temporary folder, signs them
 * and returns a function that stores the results, so the caller chooses when that happens.
 * CollectFiles extracts the files for sending and encrypts those of a closed document;
 * BuildCoveringLetter describes the files in XML and queues its own writes. Both refill the shared
 * file list through ReadFiles, which discards local paths set earlier.
 */
#include "tranzit_processor.h"

#include "../participants/tranzit_contragent_lookups.h"
#include "file_name_provider.h"

#include <crypto/crypto_manager.h>
#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_orders.h>
#include <documents/store/tranzit_doc_rows.h>

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Only a trimmed, upper-case "Y" gives "YES"; a null, an empty string or a lower-case "y" gives
// "NO".
QString YesNo(const QVariant &flag)
{
    return flag.toString().trimmed() == u"Y"_s ? u"YES"_s : u"NO"_s;
}

void AddText(TXMLDocHelper &doc, TXMLNode parent, const QString &name, const QString &text)
{
    doc.AppendElement(parent, name).SetText(text);
}

// Nests three levels for one party: the role element, a CONTRAGENT inside it, and the code as the
// text of CONTRAGENT_CODE.
void AddContragent(TXMLDocHelper &doc, TXMLNode root, const QString &role, const QString &code)
{
    TXMLNode contragent = doc.AppendElement(doc.AppendElement(root, role), u"CONTRAGENT"_s);
    AddText(doc, contragent, u"CONTRAGENT_CODE"_s, code);
}

// The generated documents whose file is the document itself written as XML.
bool IsWrittenAsDocXml(const QString &orderType)
{
    static const QStringList kTypes = {u"4RESTR01"_s, u"4RESTR02"_s, u"4RESTR08"_s,
                                       u"4DLOTCH"_s,  u"3RZQ01"_s,   u"3RZQ02"_s,
                                       u"3RZQ03"_s,   u"3RZQ04"_s,   u"2200"_s};
    return kTypes.contains(orderType);
}

// Documents the workstation generates for registrars, dealers' reports and the RZQ bank.
bool IsGeneratedDocType(const QString &orderType)
{
    return orderType == u"4DLOTCH"_s || IsRegistrarDocType(orderType) || IsRZQDocType(orderType);
}

} // namespace

QString ETranzitProcessorError::ClassName() const
{
    return u"ETranzitProcessorError"_s;
}

TTranzitProcessor::TTranzitProcessor(int docId)
    : TTranzitProcessor(docId, &DocToXMLFile)
{}

// The document is read at once, so a constructed object has its transit id, order type, closed
// flag and recipient, or the constructor throws. An empty writer is accepted here; PrepareDocXml
// and PrepareAgreement check for it when they have XML to write.
TTranzitProcessor::TTranzitProcessor(int docId, TDocXmlWriter writeXml)
    : m_docId(docId)
    , m_writeXml(std::move(writeXml))
{
    LoadDocument();
}

void TTranzitProcessor::LoadDocument()
{
    TQuerySlot slot;
    TQVTQuery &row =
        slot.Open(u"select td.tranzit_doc_id, oc.order_type_id, td.encrypted, td.recipient_code "
                  "from documents d, tranzit_docs td, order_descriptors oc "
                  "where td.doc_id = d.doc_id and d.doc_id = :doc and td.is_current = 'Y' "
                  "and oc.order_desc_id = td.order_desc_id"_s,
                  {{u"doc"_s, m_docId}});
    // A document that exists but has no tranzit_docs row marked current also ends here, because
    // the join requires is_current = 'Y'.
    if (row.Eof())
        throw ETranzitProcessorError(
            u"Не найдены данные в таблице tranzit_docs по Doc_ID = %1"_s.arg(m_docId));
    m_tranzitDocId = row.GetValue(u"tranzit_doc_id"_s).toInt();
    m_orderType = row.GetValue(u"order_type_id"_s).toString().trimmed();
    m_closed = row.GetValue(u"encrypted"_s).toString().trimmed() == u"Y"_s;
    m_recipient = row.GetValue(u"recipient_code"_s).toString().trimmed();
}

// Rebuilds m_files from the database, in file id order. Type "QVT0STND" takes the files the user
// attached, the other types take whatever is registered in tranzit_files_dtl for the current
// transit row. With nameMissing on, the second kind also gets its empty send names filled and
// saved; with it off the method only reads.
void TTranzitProcessor::ReadFiles(bool nameMissing)
{
    m_files.clear();
    const bool attached = m_orderType == u"QVT0STND"_s;
    qint64 agreementFileId = 0;
    QString agreementCode;
    if (!attached && IsAgreementType(m_orderType)) {
        // The table name is one of two constants.
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(u"select file_id, agrement_code from "_s +
                                       GetAgreementTableName(m_orderType) +
                                       u" where tranzit_doc_id = :tdoc"_s,
                                   {{u"tdoc"_s, m_tranzitDocId}});
        // A missing agreement row is no error here: the file id stays 0 and no file is matched to
        // the agreement code below.
        if (!row.Eof()) {
            agreementFileId = row.GetValue(u"file_id"_s).toLongLong();
            agreementCode = row.GetValue(u"agrement_code"_s).toString().trimmed();
        }
    }
    {
        TQuerySlot slot;
        TQVTQuery &rows =
            attached
                ? slot.Open(u"select f.file_id, f.file_name, f.file_type, tfd.sendfilename "
                            "from files f, doc_file df, tranzit_files_dtl tfd "
                            "where df.doc_id = :doc and df.file_id = f.file_id "
                            "and df.file_id = tfd.file_id and df.relation_type = 'TRNZT_FILE' "
                            "and tfd.tranzit_doc_id = :tdoc order by f.file_id"_s,
                            {{u"doc"_s, m_docId}, {u"tdoc"_s, m_tranzitDocId}})
                : slot.Open(u"select tfd.file_id, tfd.sendfilename, f.file_name, f.file_type "
                            "from tranzit_docs td, tranzit_files_dtl tfd, files f "
                            "where td.tranzit_doc_id = tfd.tranzit_doc_id and td.doc_id = :doc "
                            "and tfd.file_id = f.file_id and td.is_current = 'Y' "
                            "order by tfd.file_id"_s,
                            {{u"doc"_s, m_docId}});
        PreScan(&rows);
        while (Scan(rows)) {
            TTransFileRec file;
            file.FileId = rows.GetValue(u"file_id"_s).toLongLong();
            file.FileType = rows.GetValue(u"file_type"_s).toString().trimmed();
            file.SendName = rows.GetValue(u"sendfilename"_s).toString().trimmed();
            file.OriginalName = rows.GetValue(u"file_name"_s).toString();
            // For an agreement whose row names file 15, file 15 gets the agreement's code and the
            // others get the order type. The test for a positive id keeps an unset agreement file
            // from matching. Attached files keep an empty code, which the covering letter and
            // DeletePreparedFiles both rely on.
            if (!attached)
                file.IdentCode = agreementFileId > 0 && file.FileId == agreementFileId
                                     ? agreementCode
                                     : m_orderType;
            m_files.push_back(file);
        }
    }
    // Attached files are not named here: PrepareAttachedFiles draws their send names and registers
    // them together with the files.
    if (attached || !nameMissing)
        return;
    for (TTransFileRec &file : m_files) {
        if (file.SendName.isEmpty())
            file.SendName = TypedFileNameProvider().GetFileName(u"TRZT"_s, u"W"_s, {}, u"00"_s);
        // Run for each file, also when the name was already there; the same value is then written
        // back. A name drawn now is found by the next ReadFiles, so the collected file and the
        // letter's FILE_NAME agree.
        ExecSQLFmt(
            u"update tranzit_files_dtl set sendfilename = :name "
            "where file_id = :file and tranzit_doc_id = :tdoc"_s,
            {{u"name"_s, file.SendName}, {u"file"_s, file.FileId}, {u"tdoc"_s, m_tranzitDocId}});
    }
}

// Extracts the files of the document into the given folder under their send names and returns each
// path with its file id. The paths are also kept in m_files, since EncryptClosedPackage works on
// them afterwards.
std::vector<TPackFile> TTranzitProcessor::CollectFiles(const QString &folder,
                                                       TCryptoManager &crypto)
{
    ReadFiles();
    if (!QDir().mkpath(folder))
        throw EFileError(u"Не удалось создать папку %1"_s.arg(folder));
    std::vector<TPackFile> files;
    for (TTransFileRec &file : m_files) {
        // A send name came from a partner's letter once: only its plain name becomes a path.
        file.LocalPath = folder + u'/' + PlainFileName(file.SendName);
        ExtractStoredFile(file.FileId, file.LocalPath, true, true);
        files.push_back({file.LocalPath, file.FileId});
    }
    // Encryption puts its result back under the same path, so the list filled above stays correct
    // for a closed document too.
    if (m_closed)
        EncryptClosedPackage(crypto);
    return files;
}

// Replaces each extracted file by an encrypted one of the same name. The order matters: the stored
// signature is attached to the plain file first, so that it is encrypted along with the contents,
// and the result is signed last, so that the outer signature covers the encrypted bytes. For
// "A.XML" the encrypted text first goes to a ".CRY" file and then takes the name "A.XML".
void TTranzitProcessor::EncryptClosedPackage(TCryptoManager &crypto)
{
    // Checked before anything is encrypted: a package half encrypted for nobody is no package.
    const QString recipients = GetParticipantCertNames(m_recipient);
    if (recipients.isEmpty())
        throw EInfoException(
            u"Не определены ключи для шифрования \"закрытого пакета\" для депонента %1"_s.arg(
                m_recipient));
    const bool useLdap = SettingsStore()->GetBool(u"use_ldap"_s);
    for (const TTransFileRec &file : m_files) {
        const QString sign = ChangeFileExt(file.LocalPath, SignFileExt());
        crypto.AttachSignFile(file.LocalPath, sign, QString());
        QFile::remove(sign);
        const QString encrypted = GetUniqueFileName(ChangeFileExt(file.LocalPath, u".CRY"_s));
        crypto.EncryptFileForRecipients(recipients, file.LocalPath, useLdap, encrypted);
        QFile::remove(file.LocalPath);
        // QFile::rename does not overwrite an existing file, which is why the plain file is
        // removed first.
        if (!QFile::rename(encrypted, file.LocalPath))
            throw EFileError(u"Не удалось переименовать файл %1"_s.arg(encrypted));
        crypto.SignFile(file.LocalPath, false);
    }
}

// Does the slow and failure-prone part now, extracting, generating and signing in a temporary
// folder, and leaves the storing of the results to the returned function. If the caller drops that
// function, the signed files are discarded with the folder and the stored ones are not replaced.
std::function<void()> TTranzitProcessor::PrepareFiles(TCryptoManager &crypto, bool keepSignature)
{
    // A folder of its own: the GUI and exchange threads may prepare at the same time, and the
    // names inside ("DOC.XML") are fixed. The returned step shares it until it is gone.
    auto folder = std::make_shared<QTemporaryDir>(ProgramTempDir() + u"/trzt-XXXXXX"_s);
    if (!folder->isValid())
        throw EFileError(u"Не удалось создать папку %1"_s.arg(folder->path()));
    // The first matching branch wins, and the order counts: "4DLOTCH" satisfies both
    // IsWrittenAsDocXml and IsGeneratedDocType, and has to be written as XML. PrepareFirstFile is
    // thus left with the generated types that are not in the XML list. A type that matches nothing
    // leaves the function empty.
    std::function<void()> write;
    if (IsStandardTranzitType(m_orderType))
        write = PrepareAttachedFiles(crypto, folder->path());
    else if (IsAgreementType(m_orderType))
        write = PrepareAgreement(crypto, folder->path());
    else if (IsWrittenAsDocXml(m_orderType))
        write = PrepareDocXml(crypto, folder->path(), keepSignature);
    else if (IsGeneratedDocType(m_orderType))
        write = PrepareFirstFile(crypto, folder->path());
    // An empty std::function would throw when called, so the caller gets one that does nothing and
    // needs no check of its own.
    if (!write)
        return [] {};
    // The captured folder is what keeps the signed files on disk: QTemporaryDir deletes its
    // directory when the last copy of this function is gone. The function has to run while the
    // temporary files it reads still exist.
    return [folder, write = std::move(write)] { write(); };
}

// Signs every file the user attached. The rows are collected first and the query slot is released
// before the loop extracts, signs and names the files; the stored files are touched only by the
// returned function.
std::function<void()> TTranzitProcessor::PrepareAttachedFiles(TCryptoManager &crypto,
                                                              const QString &folder)
{
    struct TSigned
    {
        // Everything the deferred write needs about one file, held by value so that it outlives
        // the query.
        qint64 FileId;
        QString Path;
        bool Compressed;
        QString SendName;
    };
    std::vector<TSigned> files;
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select f.file_name, f.file_id, f.compressed from files f, "
                                    "doc_file df where df.file_id = f.file_id "
                                    "and df.relation_type = 'TRNZT_FILE' and df.doc_id = :doc "
                                    "order by f.file_id"_s,
                                    {{u"doc"_s, m_docId}});
        PreScan(&rows);
        while (Scan(rows)) {
            const qint64 fileId = rows.GetValue(u"file_id"_s).toLongLong();
            // Each in a folder of its own: two attached files may share a stored name.
            const QString dir = folder + u'/' + QString::number(fileId);
            const QString name = PlainFileName(rows.GetValue(u"file_name"_s).toString());
            // The compressed flag is carried along so that the file is stored back the way it was.
            // A stored name that leaves no plain name becomes "file".
            files.push_back({fileId, dir + u'/' + (name.isEmpty() ? u"file"_s : name),
                             rows.GetValue(u"compressed"_s).toString().trimmed() == u"Y"_s, {}});
        }
    }
    for (TSigned &file : files) {
        if (!QDir().mkpath(QFileInfo(file.Path).path()))
            throw EFileError(u"Не удалось создать папку %1"_s.arg(QFileInfo(file.Path).path()));
        ExtractStoredFile(file.FileId, file.Path, true, true);
        crypto.SignFile(file.Path, false);
        file.SendName = NewTranzitSendName();
    }
    // Captures the transit id by value and not the processor, so the function may run after the
    // processor is gone. Each signed file is stored back under its own id and registered with its
    // send name.
    return [files = std::move(files), tranzitDocId = m_tranzitDocId] {
        for (const TSigned &file : files) {
            UpdateStoredFile(file.FileId, file.Path, true, file.Compressed);
            RegisterTranzitFile(tranzitDocId, file.FileId, file.SendName);
        }
    };
}

// Writes the document as DOC.XML, signs it and defers the storing. With keepSignature off,
// storedId stays 0 and a new file row is added; with it on, a DOC.XML already registered for this
// transit row is looked up, and its row is reused if found.
std::function<void()> TTranzitProcessor::PrepareDocXml(TCryptoManager &crypto,
                                                       const QString &folder, bool keepSignature)
{
    if (!m_writeXml)
        throw Exception(u"Выгрузка документов в XML не подключена"_s);
    const QString file = folder + u"/DOC.XML"_s;
    m_writeXml(m_docId, file, false);
    qint64 storedId = 0;
    if (keepSignature) {
        // A further signature joins the one the stored DOC.XML already has, and that stored
        // file is replaced: a second one would travel as a second copy of the document.
        storedId = GetSQLValueFmt(
                       u"select f.file_id from files f, tranzit_files_dtl tfd "
                       "where f.file_id = tfd.file_id and f.file_type = 'TRZT_PRM' "
                       "and f.file_name = 'DOC.XML' and tfd.tranzit_doc_id = :tdoc"_s,
                       {{u"tdoc"_s, m_tranzitDocId}})
                       .toLongLong();
        // The stored copy is extracted only for its signature. That is moved to the name belonging
        // to the new DOC.XML before SignFile runs, so that the new signature is added to it; the
        // old XML text is then dropped.
        if (storedId > 0) {
            const QString previous = folder + u"/previous.XML"_s;
            ExtractStoredFile(storedId, previous, true, true);
            QFile::rename(SignFileOf(previous), ChangeFileExt(file, SignFileExt()));
            QFile::remove(previous);
        } else {
            storedId = 0;
        }
    }
    crypto.SignFile(file, false);
    const QString sendName = NewTranzitSendName();
    // With storedId 42, row 42 is overwritten and registered again under the new send name. With
    // 0, AddToFiles creates the row and returns the id to register. The type "TRZT_PRM" given to
    // it is the one the lookup above searches for.
    return [file, sendName, storedId, tranzitDocId = m_tranzitDocId] {
        qint64 fileId = storedId;
        if (fileId > 0)
            UpdateStoredFile(fileId, file, true, true);
        else
            fileId = AddToFiles(file, u"TRZT_PRM"_s, true, true);
        RegisterTranzitFile(tranzitDocId, fileId, sendName);
    };
}

std::function<void()> TTranzitProcessor::PrepareFirstFile(TCryptoManager &crypto,
                                                          const QString &folder)
{
    // Send names are drawn by the send run: preparing writes nothing before the transaction.
    ReadFiles(false);
    // With no registered file there is nothing to sign; PrepareFiles turns the empty result into a
    // function that does nothing.
    if (m_files.empty())
        return {};
    // The front file is the one with the lowest file id, because ReadFiles orders by it. Any
    // further files are left as they are.
    const qint64 fileId = m_files.front().FileId;
    const QString name = PlainFileName(m_files.front().OriginalName);
    const QString path = folder + u'/' + (name.isEmpty() ? u"file"_s : name);
    ExtractStoredFile(fileId, path, true, true);
    crypto.SignFile(path, false);
    return [fileId, path] { UpdateStoredFile(fileId, path, true, true); };
}

// Prepares both sides of an agreement, told apart by the agreed flag. An offer (not agreed) is
// generated as SELL_AGR.XML and added as a new file; an acceptance signs the stored offer and
// updates it in place. In either case the agreement's text goes along if the row names a file and
// asks for it. With text, the result holds two writes; without it, one.
std::function<void()> TTranzitProcessor::PrepareAgreement(TCryptoManager &crypto,
                                                          const QString &folder)
{
    const QString table = GetAgreementTableName(m_orderType);
    qint64 textFileId = 0;
    bool sendText = false;
    bool agreed = false;
    {
        // The table name is one of two constants.
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(
            u"select tdas.tranzit_doc_id, tdas.file_id, tdas.send_text_with_doc, tdas.agreed "
            "from "_s + table +
                u" tdas, documents d, tranzit_docs td "
                "where td.tranzit_doc_id = tdas.tranzit_doc_id and td.doc_id = d.doc_id "
                "and d.doc_id = :doc and td.is_current = 'Y'"_s,
            {{u"doc"_s, m_docId}});
        if (row.Eof())
            throw ETranzitProcessorError(
                u"Не найдены данные в таблице %1 по Doc_ID = %2"_s.arg(table).arg(m_docId));
        // Taken again from the agreement's own row, before the functions below copy it.
        m_tranzitDocId = row.GetValue(u"tranzit_doc_id"_s).toInt();
        textFileId = row.GetValue(u"file_id"_s).toLongLong();
        sendText = row.GetValue(u"send_text_with_doc"_s).toString().trimmed() == u"Y"_s;
        agreed = row.GetValue(u"agreed"_s).toString().trimmed() == u"Y"_s;
    }
    std::vector<std::function<void()>> writes;
    // The agreement's text: an offer's is signed afresh, an acceptance's signature joins the
    // offerer's.
    if (textFileId > 0 && sendText) {
        bool compressed = false;
        QString name;
        {
            TQuerySlot slot;
            TQVTQuery &file = slot.Open(u"select file_name, compressed from files "
                                        "where file_id = :f"_s,
                                        {{u"f"_s, textFileId}});
            compressed = file.GetValue(u"compressed"_s).toString().trimmed() == u"Y"_s;
            name = PlainFileName(file.GetValue(u"file_name"_s).toString());
        }
        const QString dir = folder + u"/text"_s;
        if (!QDir().mkpath(dir))
            throw EFileError(u"Не удалось создать папку %1"_s.arg(dir));
        const QString path = dir + u'/' + (name.isEmpty() ? u"agreement"_s : name);
        ExtractStoredFile(textFileId, path, true, true);
        // Extraction may leave the stored signature beside the file. It is removed for an offer,
        // so that signing starts from none; for an acceptance it stays and the new one is added to
        // it.
        if (!agreed)
            QFile::remove(SignFileOf(path));
        crypto.SignFile(path, false);
        const QString sendName = NewTranzitSendName();
        // The text already has a row in files, so it is updated with its own compressed flag and
        // then registered for sending.
        writes.push_back([path, textFileId, compressed, sendName, tranzitDocId = m_tranzitDocId] {
            UpdateStoredFile(textFileId, path, true, compressed);
            RegisterTranzitFile(tranzitDocId, textFileId, sendName);
        });
    }
    if (!agreed) {
        // The offer: the document itself written as XML.
        if (!m_writeXml)
            throw Exception(u"Выгрузка документов в XML не подключена"_s);
        const QString file = folder + u"/SELL_AGR.XML"_s;
        m_writeXml(m_docId, file, false);
        QFile::remove(SignFileOf(file));
        crypto.SignFile(file, false);
        const QString sendName = NewTranzitSendName();
        // The file must be added before it can be registered, because registration needs the id
        // that AddToFiles returns.
        writes.push_back([file, sendName, tranzitDocId = m_tranzitDocId] {
            RegisterTranzitFile(tranzitDocId, AddToFiles(file, u"TRZT_PRM"_s, true, true),
                                sendName);
        });
    } else {
        // The acceptance: the acceptor's signature joins the offerer's on the received offer.
        const qint64 offerId =
            GetSQLValueFmt(u"select f.file_id from files f, tranzit_files_dtl tfd "
                           "where f.file_id = tfd.file_id and f.file_type = 'TRZT_PRM' "
                           "and tfd.tranzit_doc_id = :tdoc"_s,
                           {{u"tdoc"_s, m_tranzitDocId}})
                .toLongLong();
        // An acceptance cannot go on without the offer it accepts. A null result converts to 0 and
        // is caught here too.
        if (offerId <= 0)
            throw ETranzitProcessorError(
                u"Не найдена акцептованная оферта\rTranzit_Doc_ID = %1"_s.arg(m_tranzitDocId));
        const bool compressed = GetSQLValueFmt(u"select compressed from files where file_id = :f"_s,
                                               {{u"f"_s, offerId}})
                                    .toString()
                                    .trimmed() == u"Y"_s;
        const QString file = folder + u"/SELL_AGR.XML"_s;
        ExtractStoredFile(offerId, file, true, true);
        crypto.SignFile(file, false);
        // No registration is needed, unlike for an offer: the offer was found through its
        // tranzit_files_dtl row, so it is registered already. Only its contents and signature are
        // stored again.
        writes.push_back([file, offerId, compressed] {
            UpdateStoredFile(offerId, file, true, compressed);
        });
    }
    // The writes run in the order they were queued, the text before the document. If one throws,
    // the later ones do not run.
    return [writes = std::move(writes)] {
        for (const auto &write : writes)
            write();
    };
}

// Undoes preparation: every file loses its registration for sending, then either only its
// signature or the whole file goes. ReadFiles is called without naming, since names would be
// written to rows about to be deleted.
void TTranzitProcessor::DeletePreparedFiles()
{
    ReadFiles(false);
    // Kept whatever their ident code: what the user attached ("4RESTR08" carries its order
    // type as ident code, like a generated file) and a file the agreement row still names.
    QSet<qint64> kept;
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select file_id from doc_file where doc_id = :doc "
                                    "and relation_type = 'TRNZT_FILE'"_s,
                                    {{u"doc"_s, m_docId}});
        PreScan(&rows);
        while (Scan(rows))
            kept.insert(rows.GetValue(u"file_id"_s).toLongLong());
    }
    if (IsAgreementType(m_orderType)) {
        // The table name is one of two constants.
        const QVariant agreementFile =
            GetSQLValueFmt(u"select file_id from "_s + GetAgreementTableName(m_orderType) +
                               u" where tranzit_doc_id = :tdoc"_s,
                           {{u"tdoc"_s, m_tranzitDocId}});
        if (!agreementFile.isNull() && agreementFile.toLongLong() > 0)
            kept.insert(agreementFile.toLongLong());
    }
    // The empty entry matches files that ReadFiles left without an ident code, which are the
    // attached ones of "QVT0STND". The set above covers files that must stay although their code
    // is not in this list.
    static const QStringList kKeptIdents = {QString(), u"1132"_s, u"1133"_s, u"1134"_s};
    for (const TTransFileRec &file : m_files) {
        const QVariantMap id{{u"file"_s, file.FileId}};
        ExecSQLFmt(u"delete from tranzit_files_dtl where file_id = :file"_s, id);
        if (kept.contains(file.FileId) || kKeptIdents.contains(file.IdentCode)) {
            // A kept file loses its signature in both tables, so that preparing it again does not
            // start from the old one.
            ExecSQLFmt(u"update files_arh set file_sign = null where file_id = :file"_s, id);
            ExecSQLFmt(u"update files set file_sign = null where file_id = :file"_s, id);
        } else {
            // The rows that refer to the file by its id go first and the files row last.
            ExecSQLFmt(u"delete from doc_file where file_id = :file"_s, id);
            ExecSQLFmt(u"delete from files_arh where file_id = :file"_s, id);
            ExecSQLFmt(u"delete from files where file_id = :file"_s, id);
        }
    }
}

// Hands over the queued writes in order and leaves the queue empty, so that a second call does not
// return the same writes again.
std::vector<std::function<void()>> TTranzitProcessor::TakePendingWrites()
{
    return std::exchange(m_pendingWrites, {});
}

// Builds the letter and runs its writes at once. If building throws, the queued writes are not
// run. A caller that wants them at another moment uses BuildCoveringLetter and TakePendingWrites
// instead.
void TTranzitProcessor::WriteCoveringLetter(bool test, const QString &fileName)
{
    BuildCoveringLetter(test, fileName);
    for (const auto &write : TakePendingWrites())
        write();
}

// Saves the covering letter for the document as XML to fileName. The send time and a newly drawn
// letter id are only queued in m_pendingWrites; the caller must take and run them, or the database
// will not hold the values the letter carries.
void TTranzitProcessor::BuildCoveringLetter(bool test, const QString &fileName)
{
    ReadFiles();
    TQuerySlot slot;
    TQVTQuery &t = slot.Open(
        u"select t.*, od.order_type_id, d.doc_num from tranzit_docs t, order_descriptors od, "
        "documents d where t.tranzit_doc_id = :tdoc and t.order_desc_id = od.order_desc_id "
        "and t.doc_id = d.doc_id"_s,
        {{u"tdoc"_s, m_tranzitDocId}});
    const auto text = [&t](const char16_t *field) {
        return t.GetValue(QString::fromUtf16(field)).toString();
    };
    // A letter keeps the id it was first given; a new one is drawn only for an empty one.
    QString letterId = text(u"letter_guid").trimmed();
    const bool newId = letterId.isEmpty();
    // The new id is a braced, upper-case UUID. Until its queued write has run, the row still has
    // no id, and building the letter again would draw a different one.
    if (newId)
        letterId = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    if (letterId.isEmpty())
        throw Exception(u"Не удалось сгенерировать letter_id\rs=%1\r%2"_s.arg(
            letterId, text(u"letter_guid").trimmed()));
    // Formatting and parsing back cuts the time to whole seconds: 10:15:30.734 becomes 10:15:30.
    // The database stamp and the letter's CREATE_TIME are both made from this value and so agree.
    const QDateTime sendTime = QDateTime::fromString(
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s), u"yyyy-MM-dd HH:mm:ss"_s);
    m_pendingWrites.push_back([tranzitDocId = m_tranzitDocId, letterId, newId, sendTime] {
        ExecSQLFmt(
            u"update tranzit_docs set send_time = :stamp where tranzit_doc_id = :tdoc"_s,
            {{u"stamp"_s, sendTime.toString(u"yyyy-MM-dd HH:mm:ss"_s)}, {u"tdoc"_s, tranzitDocId}});
        if (newId)
            ExecSQLFmt(
                u"update tranzit_docs set letter_guid = :guid where tranzit_doc_id = :tdoc"_s,
                {{u"guid"_s, letterId}, {u"tdoc"_s, tranzitDocId}});
    });

    TXMLDocHelper doc;
    doc.NewDocument(u"COVERING_LETTER"_s, true, true);
    TXMLNode root = doc.GetDocumentElement();
    TXMLDocHelper::SetAttribute(root, u"PROCESSING_MODE"_s, test ? u"TEST"_s : u"LIVE"_s);
    TXMLDocHelper::SetAttribute(root, u"STATE"_s, u"ORIG_TO_QVT"_s);
    TXMLDocHelper::SetAttribute(root, u"TRANSIT"_s, u"YES"_s);
    AddContragent(doc, root, u"ORIGINATOR"_s, text(u"originator_code"));
    AddContragent(doc, root, u"RECIPIENT"_s, text(u"contragent_code"));
    AddContragent(doc, root, u"DEPOSITARY"_s, text(u"depositary_code"));
    const QString mailType = text(u"mail_type").trimmed();
    // Without a mail type the MAIL element is left out. "INT" becomes "EMAIL" and "OPM" becomes
    // "OPENMAIL"; another value throws before the letter is saved.
    if (!mailType.isEmpty()) {
        QString kind;
        if (mailType == u"INT"_s)
            kind = u"EMAIL"_s;
        else if (mailType == u"OPM"_s)
            kind = u"OPENMAIL"_s;
        else
            throw Exception(u"Неизвестный тип почты "_s + mailType);
        TXMLNode mail = doc.AppendElement(root, u"MAIL"_s);
        mail.SetText(text(u"mail_address"));
        TXMLDocHelper::SetAttribute(mail, u"TYPE"_s, kind);
    }
    TXMLNode marks = doc.AppendElement(root, u"SERVICE_MARKS"_s);
    AddText(doc, marks, u"LETTER_ID"_s, letterId);
    if (!text(u"subject").isEmpty())
        AddText(doc, marks, u"SUBJECT"_s, text(u"subject"));
    if (!text(u"comment").isEmpty())
        AddText(doc, marks, u"COMMENT"_s, text(u"comment"));
    AddText(doc, marks, u"CONTR_LETTER_ID"_s, text(u"doc_num"));
    AddText(doc, marks, u"LETTER_TYPE"_s, text(u"order_type_id").trimmed());
    AddText(doc, marks, u"CONVERSATION_ID"_s, text(u"conversation_id"));
    doc.SetStdDateTime(doc.AppendElement(marks, u"CREATE_TIME"_s), true, sendTime);
    // The flags come from the document's single tranzit_docs row, so each DOC element carries the
    // same ones. MAX_DELIVERY_TIME is added only when this one is "YES".
    const QString timedOut = YesNo(t.GetValue(u"delivery_timed_out"_s));
    for (const TTransFileRec &file : m_files) {
        TXMLNode node = doc.AppendElement(root, u"DOC"_s);
        // The file id identifies the file inside the letter, while FILE_NAME below repeats the
        // send name without any directory part.
        TXMLDocHelper::SetAttribute(node, u"CONTR_DOC_ID"_s, QString::number(file.FileId));
        TXMLDocHelper::SetAttribute(node, u"STORE_IN_QVT"_s, YesNo(t.GetValue(u"store_in_qvt"_s)));
        TXMLDocHelper::SetAttribute(node, u"ENCRYPTED"_s, YesNo(t.GetValue(u"encrypted"_s)));
        TXMLDocHelper::SetAttribute(node, u"DELIVERY_TIMED_OUT"_s, timedOut);
        AddText(doc, node, u"FILE_NAME"_s, QFileInfo(file.SendName).fileName());
        if (timedOut == u"YES"_s)
            doc.SetStdDateTime(doc.AppendElement(node, u"MAX_DELIVERY_TIME"_s), true,
                               t.GetValue(u"max_delivery_time"_s).toDateTime());
        AddText(doc, node, u"DOC_TYPE"_s, file.FileType);
        AddText(doc, node, u"ORIGINAL_FILE_NAME"_s, file.OriginalName);
        // Attached files have no code and get no IDENT_CODE element, rather than an empty one.
        if (!file.IdentCode.isEmpty())
            AddText(doc, node, u"IDENT_CODE"_s, file.IdentCode);
    }
    // Saved last, so an exception while the letter is being built leaves no new file behind.
    doc.SaveToFile(fileName);
}

} // namespace tarn
