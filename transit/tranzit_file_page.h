#pragma once

#include <documents/codes/tranzit_groups.h>
#include <orders/base_order_view.h>

#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;

namespace Ui {
class TfrmTranzitFilePage;
}

namespace tarn {

class TTranzitDelivery;
class TTranzitDocNumber;
class TTranzitFileList;
class TTrzt_FileInfo_Frm;

// The kinds of the transit registration form, by order type.
enum class TTranzitPageKind : quint8 {
    tpkFreeFiles,  // "QVT0STND": any files
    tpkOwnerList,  // "4RESTR08": one owner-list XML file for a registrar
    tpkStructured, // every other type: the body is structured, no file list
};

// The page "trz_stnd", the registration form of a transit document: number and date of the
// document, recipient and sender, how it is delivered (the recipient's questionnaire address
// or a mail type and address, the time it stays valid, kept in the depository, closed
// envelope), subject, comment, the document code of RCI formats, the attached files and the
// two answers (depository and recipient). Its body table is the current tranzit_docs row;
// documents.doc_num and doc_date are written with it, and the file list in the same save.
// It publishes TranzitType, SchemaType, RubleAgr, DocDate, DocNum and TranzitDocId when it
// opens, Initiator, Receiver and PARTADVersion when it is left. GUI thread.
class TfrmTranzitFilePage final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTranzitFilePage)

public:
    explicit TfrmTranzitFilePage(QWidget *parent = nullptr);
    ~TfrmTranzitFilePage() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool CanSave(QString &reason) override;
    bool IsModified() const override;
    void Deactivate() override;
    void SaveCommitted() override;

    static TTranzitPageKind KindOfType(const QString &orderType);
    // The owner-list test: a Windows-1251 XML declaration, a REGISTER_OF_SHAREHOLDERS
    // element and a known <version> within the first 1000 bytes; version gets the version.
    static bool IsOwnerListFile(const QString &path, QString &version);
    // Why the recipient could not name the document by the owner list's number and date (one
    // of them missing or empty, the date in a form it does not read), in words; empty when it
    // can.
    static QString OwnerListNamingRefusal(const QString &path);

    // Adds the files as the open dialog would for the page's kind; the number added. A
    // structured type throws Exception "Неподходящий тип транзитного документа "<type>"".
    int AddFiles(const QStringList &paths);
    // A click on "Закрытый конверт" or "Сверять формат при проверке" by the user.
    void EnvelopeClicked();
    // The recipient was changed (lookup, leaving the field): the envelope default again.
    void RecipientChanged();

    TTranzitPageKind Kind() const { return m_kind; }
    const QString &OrderType() const { return m_orderType; }
    int TranzitDocId() const { return m_tranzitDocId; }
    TTranzitFileList &FileList() const { return *m_files; }
    TTrzt_FileInfo_Frm &QvtInfo() const { return *m_qvtInfo; }
    TTrzt_FileInfo_Frm &RecipientInfo() const { return *m_recipientInfo; }
    // "Действителен до" shows its date as past (red).
    bool DeliveryTimeShownExpired() const;
    // Leaving "Действителен до": red when today is on or after it.
    void DeliveryTimeExit();

private:
    void readType(int docId);
    void publishParams();
    void askFiles();
    void updateAdd();
    void loadVersions();
    // The format version the recipient reads, from the registrars' directory; empty if unknown.
    QString RecipientVersion();

    std::unique_ptr<Ui::TfrmTranzitFilePage> ui;
    TTranzitFileList *m_files = nullptr;           // child
    TTranzitDelivery *m_delivery = nullptr;        // child
    TTranzitDocNumber *m_docNumber = nullptr;      // child
    TTrzt_FileInfo_Frm *m_qvtInfo = nullptr;       // child
    TTrzt_FileInfo_Frm *m_recipientInfo = nullptr; // child
    TTranzitPageKind m_kind = TTranzitPageKind::tpkStructured;
    QString m_orderType;
    QString m_schemaType;
    int m_tranzitDocId = 0;
    int m_orderDescId = 0;
    bool m_partadMode = false;
    QString m_openedVersion;
};

} // namespace tarn
