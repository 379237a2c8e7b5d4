#pragma once

#include <exchange/importers/doc_importer.h>

#include <platform/core/exceptions.h>
#include <xml/checks/registrar_doc_errors.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarn {

class TCryptoManager;
class TXMLDocHelper;
class TXMLNode;
enum class TDocTransition : quint8;
struct TOfferOnRecord;

// An incoming transit document that stays in the database but is answered as not received:
// a closed file that cannot be decrypted, a parameters file against its schema.
class EFatalTranzitException : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// Packages with a covering letter "WINF.XML" of root COVERING_LETTER. By the letter's STATE:
// QVT_TO_RECIP a document from another participant (a new document or the next version of its
// conversation, its files stored and checked, a receipt queued for sending back),
// QVT_TO_ORIG and RECIP_TO_QVT the depository's and the recipient's receipts of a document
// sent from here, QVT_TO_RECIP_ERR a delivery error, logged. A letter error ends the package:
// what it wrote is rolled back to the package's start and the package refused (EPackageRefused:
// the run journals it and parks it as it came). A document refused for its content is taken in
// all the same and refused in its receipt. One package at a time, on the receive run's thread.
class TTranzitImporter final : public TDocImporter
{
public:
    TTranzitImporter();
    ~TTranzitImporter() override;

    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

    // The index of the first file named "WINF.XML" (any case) when its root is COVERING_LETTER
    // (compared with rootCase); -1 otherwise, later files unseen.
    static int FindCoveringLetter(const TFileList &files,
                                  Qt::CaseSensitivity rootCase = Qt::CaseSensitive);

    // The results of the last package's checks.
    const TRegistrarDocErrors &Errors() const { return m_errors; }

private:
    void ImportPackage();
    // A letter error: the package refused (EPackageRefused), its rows undone.
    [[noreturn]] void ReportError(const QString &text,
                                  const QString &actionName = QStringLiteral("XML"));
    TXMLNode MustSelectNode(const QString &path);
    QString MarkValue(const QString &name) const;

    void ProcessIncomingDocument();
    void ProcessConfirmation();
    void ProcessDeliveryError();
    void SetStatus(TDocTransition move);

    // An incoming document (tranzit_incoming.cpp).
    // The number and date the package's parameters file names its document by; a closed
    // envelope not yet opened is "CE" of today. False when none names it.
    bool GetDocNumberAndDate(QDateTime &date, QString &number, bool opened);
    // Why a document that names itself by no number and date is refused, the forms of the date
    // this side reads among it.
    static QString NamingRefusal();
    // The conversation's document, or a new one; a document refused for its content (no name,
    // an agreement renamed) is still taken in, the refusal kept for its receipt.
    void FindOrCreateDocument();
    // The version's row from the letter; answers the originator's code.
    QString InsertTranzitVersion(TXMLNode marks);
    // The descriptor of the letter's type for its version: the active one; for a type on
    // record but not in use, its latest, the refusal its receipt carries then kept in
    // m_typeRefusal. A type not on record ends the package.
    int ReceivedTypeDescId();
    // The files and parameters; false when the package is not taken, its receipt then prepared
    // with the reason.
    bool ReceiveFiles();
    void CopyFirstFileMarks();
    // The run's log line of a document received, with an error when it was refused or failed
    // its checks.
    void LogReceived(const QString &originator, bool withError);
    // The check texts of SERVICE_MARKS or a DOC: the depository's (kind 0) and the
    // recipient's (kind 1), stored and added to Errors.
    void ReadCheckings(TXMLNode node, int tranzitDocId);
    // The letter's own: SERVICE_MARKS's, and the depository's at the root.
    void ReadLetterCheckings(TXMLNode marks, int tranzitDocId);
    void AddChecking(TXMLNode checking, int kind, int tranzitDocId);
    void WriteRecipientChecking();
    void PrepareReceipt();

    // The files of an incoming document (tranzit_files.cpp).
    void ImportFiles();
    int PackageFileIndex(const QString &name);
    void DecryptDocFile(int index);
    void RegisterDocFile(int index, TXMLNode doc);
    void CheckRegistrarDoc(const QString &fileName);
    // What this workstation holds of the offer the received parameters file may accept: the
    // conversation's previous version, when it went from here to the letter's originator.
    TOfferOnRecord OfferOnRecord(const QString &file);
    // The letter brings a comment other than the previous version's.
    bool ChangesOfferComment() const;
    // The version's stored parameters file extracted with its signature to copy, and the key
    // ids of its signatures that are no depository's; false when it has none, or no signature.
    bool ReadVersionOffer(int tranzitDocId, const QString &copy, QStringList &signers);
    // A registry order of owner lists whose list is of a version this side does not take is
    // refused (EFatalTranzitException).
    void CheckOwnerListVersion(const QString &file);
    void LoadTransitParameters();

    // Answers to a document sent from here (tranzit_receipts.cpp).
    void FindSentDocument(TXMLNode marks);
    void StoreFileReceipts(bool delivered, bool depositoryError);
    void QueueReceiptExport(TDocTransition move);
    // The receipt delivers a version whose agreement table marks it agreed (an acceptance).
    bool SettlesAgreement(TDocTransition move) const;
    // What a receipt of a document sent from here says, into the run's log; a refusal with
    // its reasons, the package then counted as a refusal.
    void LogReceipt(TDocTransition move);

    TCryptoManager &crypto() const;

    TFileList *m_files = nullptr;
    int m_letterIndex = -1;
    QString m_unzipDir;
    std::unique_ptr<TXMLDocHelper> m_letter;
    QString m_letterType;
    int m_docId = -1;
    int m_tranzitDocId = -1;
    int m_prevTranzitDocId = -1;
    bool m_agreedByDepository = false;
    bool m_fatal = false;
    // Why the received document's type is not taken; empty when it is.
    QString m_typeRefusal;
    // Why the received document is refused for its content (its number and date); empty when
    // it is not.
    QString m_contentRefusal;
    TRegistrarDocErrors m_errors;
};

// The depository's support telephone the delivery-error warning names: setting
// "QVTSupportPhone"; empty when unset.
QString DepositorySupportPhone();

} // namespace tarn
