#pragma once

#include <documents/codes/tranzit_groups.h>

#include <QObject>
#include <QString>

class QCheckBox;

namespace tarn {

class TQVTADOTable;
class TfrmBaseOrderView;
class TqvtDBDateEdit;

// The delivery boxes of a transit registration page.
struct TTranzitDeliveryControls
{
    QCheckBox *SendToEDO;        // "Отправлять на адрес анкеты ЭДО"
    QWidget *MailType;           // bound to mail_type by the page
    QWidget *MailAddress;        // bound to mail_address by the page
    QCheckBox *StoreInQvt;       // store_in_qvt
    QCheckBox *ClosedEnvelope;   // encrypted
    TqvtDBDateEdit *MaxDeliveryTime; // bound to max_delivery_time by the page
    // validate_on_check, asked about like the envelope; none on pages without files.
    QCheckBox *ValidateOnCheck = nullptr;
};

// What fixes the closed envelope of a page's documents.
enum class TEnvelopeRule : quint8 {
    TypeThenRecipient, // the document type's entry in tedics, else the recipient's transit entry
    Recipient,         // the recipient's transit entry only
};

// How a transit document is delivered, as its registration page shows it on the current
// tranzit_docs row: the questionnaire's address or a mail type and address, the date it stays
// valid (red once it has passed), kept in the depository, and the closed envelope, which
// follows what the document's type or recipient fixes and asks before the user goes against
// it. Shared by the registration pages; a child of its page, GUI thread.
class TTranzitDelivery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTranzitDelivery)

public:
    // row is the page's body table, the current tranzit_docs row; the controls lie on the page.
    TTranzitDelivery(TfrmBaseOrderView &page, TQVTADOTable &row,
                     const TTranzitDeliveryControls &controls, TEnvelopeRule rule);

    // The envelope the document type fixes (tedics: the exact code, else a pattern it
    // matches; none: ekInDocument), and the one the recipient's transit entry fixes.
    static TEnvelopeKind TypeEnvelope(const QString &orderType);
    static TEnvelopeKind RecipientEnvelope(const QString &personCode);

    // While the page opens: the envelope is neither put back nor asked about.
    void SetLoading(bool loading) { m_loading = loading; }
    // The boxes from the opened row: the questionnaire's address while the mail type is empty,
    // the flags, the validity date's colour.
    void Show(bool readOnly);
    // The envelope the type or recipient fixes, written to the row (the recipient changed).
    void ApplyEnvelopeDefault();
    // A click on the envelope (or the validation box) by the user: a type's envelope cannot be
    // changed, a recipient's asks.
    void EnvelopeClicked();
    // Leaving "Действителен до": red when today is on or after it.
    void DeliveryTimeExit() { showDeliveryTime(true); }
    bool DeliveryTimeShownExpired() const { return m_deliveryExpired; }
    // Before the row is written: no mail type while the questionnaire's address is used, and
    // the recipient is the document's contragent.
    void PrepareSave();

private:
    void setSendToEdo(bool checked);
    bool flag(const QString &field) const;
    void setFlag(const QString &field, bool on);
    void showFlags();
    void showDeliveryTime(bool includeToday);
    // The envelope the rule fixes for the row (ekInDocument: none); byType, when given, tells
    // whether the document's type fixes it.
    TEnvelopeKind envelopeDefault(bool *byType) const;

    TfrmBaseOrderView &m_page;
    TQVTADOTable &m_row;
    TTranzitDeliveryControls m_controls; // the page's
    TEnvelopeRule m_rule;
    bool m_loading = true;
    bool m_deliveryExpired = false;
};

} // namespace tarn
