#pragma once

#include <documents/store/document_collection.h>

#include <QDialog>
#include <QStringList>

#include <memory>
#include <utility>

namespace Ui {
class TSendDocsForm;
}

namespace tarn {

class TOrderSender;
class TQVTQuery;

// The manual send: lists the orders waiting to be sent and sends every document waiting to be
// sent (transit documents and plain files too, though not listed) in one run of the active
// transport, optionally as a test. The run's box counts against what the list showed: a listed
// order that no longer waits when "Отправить" is pressed is named with what became of it. "Отправить" reads the right SENDRECIEVEDOCS as it is pressed
// and refuses in words without it; what waits then is what the run claims, and it sends only
// what its claims still find waiting (the password asked meanwhile), its user's standing read
// again in its transaction. The test choice lasts until the program ends and is never written
// to the settings file. Owned by its caller; GUI thread, calling thread's data module.
class TSendDocsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSendDocsForm)

public:
    // Reads the orders and the documents to send; throws the database errors.
    explicit TSendDocsForm(QWidget *parent = nullptr);
    ~TSendDocsForm() override;

    TQVTQuery &Orders() const { return *m_orders; }
    const TDocumentCollection &Documents() const { return m_docs; }
    // Whether sending asks for an external signature (system parameter EXT_SIGN_SEND); kept
    // for the form, the send run does not read it.
    bool ExternalSign() const { return m_externalSign; }

    void cbxSendOrdersClick();
    void btnSendClick();
    void btHelpClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitColumns();
    void setBusy(bool busy);
    // "Нечего посылать", and for the orders the list shows, what became of each since it was
    // read.
    QString nothingToSendText() const;
    // Adds to what the run sends the listed orders that no longer wait (sent, taken back or
    // deleted by another clerk since the list was read).
    void addListedNoLongerWaiting();

    struct TListedOrder
    {
        int DocId = 0;
        QString Number;
        TDocType Type = TDocType::dtUnknown;
    };

    std::unique_ptr<Ui::TSendDocsForm> ui;
    std::unique_ptr<TQVTQuery> m_orders;
    TDocumentCollection m_docs;
    QStringList m_files; // ready files to send besides the documents; none from this dialog
    QList<TListedOrder> m_listed; // the orders the list shows
    bool m_externalSign = false;
};

// The send dialog, modal.
void ShowSendDocsForm(QWidget *parent = nullptr);

// The user's send run (TSendRun): its preparation on the GUI thread (the lock, the key check
// with the crypto session's password), the work on a worker behind the progress window with
// its "Отмена", the result box afterwards. GUI thread; throws what the run raised, or ERefusal
// in words when its user was deleted meanwhile (his server login ended with it, the worker's
// connection cannot be had).
void SendDocumentsWithProgress(TOrderSender *sender, TDocumentCollection &docs,
                               const QStringList &files, bool filesOnly);

} // namespace tarn
