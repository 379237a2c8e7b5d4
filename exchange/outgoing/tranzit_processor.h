#pragma once

#include "doc_exporters.h"

#include <platform/core/exceptions.h>

#include <QString>

#include <functional>
#include <vector>

namespace tarn {

class TCryptoManager;

class ETranzitProcessorError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// A file of a transit document as the package carries it.
struct TTransFileRec
{
    qint64 FileId = 0;
    QString FileType;
    QString SendName;
    QString LocalPath;
    QString OriginalName;
    QString IdentCode;
};

// The files of one transit document on their way into a package: written into a working
// folder (encrypted for the recipient when the package is closed) and described by the
// covering letter "WINF.XML". Made for one document and one task; calling thread's data module.
class TTranzitProcessor final
{
public:
    // Writes the document as XML into fileName: DocToXMLFile of the XML formats, or a test's.
    using TDocXmlWriter = std::function<void(int docId, const QString &fileName, bool showMessage)>;

    // Throws ETranzitProcessorError when the document has no current tranzit_docs row. The
    // document's XML is written by DocToXMLFile, or by writeXml (empty: signing a document
    // that travels as XML refuses).
    explicit TTranzitProcessor(int docId);
    TTranzitProcessor(int docId, TDocXmlWriter writeXml);

    // Writes the document's files into folder (made with its parents) under their send names,
    // each with its signature beside it; for a closed package each is then encrypted for the
    // recipient's certificates, which must exist before anything is encrypted.
    std::vector<TPackFile> CollectFiles(const QString &folder, TCryptoManager &crypto);
    // The covering letter, replacing fileName; stamps send_time and gives the row a letter id
    // once.
    void WriteCoveringLetter(bool test, const QString &fileName);
    // The same, with the row's writes (send names, send_time, letter id) kept for
    // TakePendingWrites: a send run makes its packages before its transaction opens.
    void BuildCoveringLetter(bool test, const QString &fileName);
    std::vector<std::function<void()>> TakePendingWrites();

    // The signing of the document, in two steps. This call, before the signing transaction
    // opens, writes and signs the files in a working folder and draws their send names (the
    // counters would block behind the transaction on a file database); it writes nothing to
    // the database. The step it returns, run inside the transaction, stores the files and
    // registers them for sending; it owns the working folder until it is destroyed.
    // keepSignature: a further signature joins the one DOC.XML has.
    std::function<void()> PrepareFiles(TCryptoManager &crypto, bool keepSignature);

    // Undoes the preparation of a document returned to editing: the registrations go; the
    // files the user attached, and a file the agreement row still names, stay with their
    // signature cleared; the files the preparation generated are deleted.
    void DeletePreparedFiles();

    const std::vector<TTransFileRec> &Files() const { return m_files; }

private:
    void LoadDocument();
    // nameMissing: a file without send name gets one (written with the pending writes).
    void ReadFiles(bool nameMissing = true);
    void EncryptClosedPackage(TCryptoManager &crypto);
    std::function<void()> PrepareAttachedFiles(TCryptoManager &crypto, const QString &folder);
    std::function<void()> PrepareDocXml(TCryptoManager &crypto, const QString &folder,
                                        bool keepSignature);
    std::function<void()> PrepareAgreement(TCryptoManager &crypto, const QString &folder);
    std::function<void()> PrepareFirstFile(TCryptoManager &crypto, const QString &folder);

    int m_docId;
    TDocXmlWriter m_writeXml;
    int m_tranzitDocId = 0;
    QString m_orderType;
    bool m_closed = false;
    QString m_recipient;
    std::vector<TTransFileRec> m_files;
    std::vector<std::function<void()>> m_pendingWrites;
};

} // namespace tarn
