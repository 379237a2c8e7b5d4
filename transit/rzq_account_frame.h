#pragma once

#include "rzq_body_frame.h"

#include <ui/forms/frame_base.h>

#include <QPointer>
#include <QVariant>

#include <memory>

class QLabel;

namespace Ui {
class TAccountDtlsFrame;
}

namespace tarn {

class TPartyDtlsFrame;
class TQVTQuery;
class TRZQIdentifierRow;

// A depo account of an RZQ document: one depo_account_dtls row (section, account type) and the
// depo_id row of its number, whose issuer is the depository's branch. The account lookup offers
// the directory accounts of the party frame's contragent. Pages fold the frame away where the
// document does not need it. Owned by its page; GUI thread.
class TAccountDtlsFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAccountDtlsFrame)

public:
    explicit TAccountDtlsFrame(QWidget *parent = nullptr);
    ~TAccountDtlsFrame() override;

    // Opens the account of accountKey and its number (new rows when there are none and the
    // frame is editable); partyFrame, which may be null, narrows the account lookup.
    void Setup(const QString &dc, int tranzitDocId, bool readOnly, TPartyDtlsFrame *partyFrame,
               const QVariant &accountKey);
    // Writes the number, then the account, inside the page's transaction; the account's key,
    // null when the account was emptied.
    QVariant SaveAccount();
    bool IsModified() const override;
    bool IsUnfolded() const;
    void SetUnfolded(bool value);
    void SetDC(const QString &dc) override { m_dc = dc; }
    // The party frame whose person code the account lookup follows when the page sets the
    // frame up; may be none.
    void FollowParty(TPartyDtlsFrame *partyFrame) { m_party = partyFrame; }
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    bool HasOwnRow() const override { return true; }
    QVariant SaveRow() override { return SaveAccount(); }
    void UpdateData() override {}

    // Entering the account number: the accounts of the party's contragent, of the account type
    // when one is given (no party: none).
    void _account_idEnter();

    QLabel *Caption() const;
    QLabel *TwoLineCaption() const;
    TQVTQuery &Table() const { return *tbl; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TAccountDtlsFrame> ui;
    std::unique_ptr<TQVTQuery> tbl;
    std::unique_ptr<TRZQIdentifierRow> m_id;
    QPointer<TPartyDtlsFrame> m_party;
    QString m_dc;
    bool m_readOnly = false;
    QVariant m_accountKey;
};

} // namespace tarn
