#pragma once

#include "rzq_block_height.h"
#include "rzq_body_frame.h"

#include <ui/forms/frame_base.h>

#include <QMap>
#include <QVariant>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class TPartyDtlsFrame;
}

namespace tarn {

class TCollapsibleHeader;
class TDataSetModel;
class TQVTQuery;
class TRZQIdentifierRow;

// A party of an RZQ document (account holder, initiator, counterparty, agent, pledgee): a
// depo_party_dtls row with its INN and OKPO code (depo_id rows linked through
// depo_party_dtls_id) and one registration document of a legal entity or identity document of
// an individual. Closed after Setup: the person code and name show, "+" opens the rest. A code
// found by fast find takes the contragent's requisites from the directory. Everything stays in
// the frame's datasets until the page saves inside its transaction. Owned by its page; GUI
// thread.
class TPartyDtlsFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPartyDtlsFrame)

public:
    explicit TPartyDtlsFrame(QWidget *parent = nullptr);
    ~TPartyDtlsFrame() override;

    void Setup(const QString &dc, int tranzitDocId, TRZQHeightChanged heightChanged, bool readOnly,
               const QVariant &partyKey);
    // Writes the party, its identifiers and its document; its key, null when it was deleted.
    QVariant SaveParty();
    bool IsModified() const override;
    void SetDC(const QString &dc) override { m_dc = dc; }
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    bool HasOwnRow() const override { return true; }
    QVariant SaveRow() override { return SaveParty(); }

    // State 2 (the form does not allow the block): closed, greyed out and disabled.
    void SetBlockState(quint8 state) override;
    bool IsBlockEmpty() const override;
    bool CheckData() override;
    void ExpandBlock() override;
    void UpdateData() override {}

    bool IsOpen() const;
    bool IsLegal() const;
    QString PersonCode() const;
    QLabel *Caption() const;
    TCollapsibleHeader *Header() const;

    // The handlers, also for tests.
    void pnlHideShowClick();
    void _person_codeCodeChange(bool dueToFastFind);
    void _individual_or_entityClick(bool legal);
    void AddDocumentClick();
    void DocumentEditClick();
    void DocumentDeleteClick();

    TQVTQuery &Table() const { return *tbl; }
    TQVTQuery &LeglDocTable() const { return *m_legl; }
    TQVTQuery &IndvDocTable() const { return *m_indv; }

private:
    void loadKinds();
    void openDocuments();
    void takeFromDirectory(const QString &code);
    void applyPanelRule();
    void updateButtons();
    void setKindRadio(bool legal);
    void setResidentRadio();
    void setField(const QString &name, const QVariant &value);
    QString documentName(const QString &prefix, const QString &code) const;

    std::unique_ptr<Ui::TPartyDtlsFrame> ui;
    std::unique_ptr<TQVTQuery> tbl;
    std::unique_ptr<TRZQIdentifierRow> m_inn;
    std::unique_ptr<TRZQIdentifierRow> m_okpo;
    std::unique_ptr<TQVTQuery> m_legl;
    std::unique_ptr<TQVTQuery> m_indv;
    TDataSetModel *m_leglModel = nullptr; // child of this
    TDataSetModel *m_indvModel = nullptr; // child of this
    QMap<QString, QString> m_kinds;        // "LEGL~code" / "INDV~code" -> display value
    TRZQHeightChanged m_heightChanged;
    int m_heightBefore = 0;
    QString m_dc;
    QString m_lastPersonCode;
    QVariant m_partyKey;
    QVariant m_leglKey; // the documents' keys as opened
    QVariant m_indvKey;
    bool m_readOnly = false;
    bool m_loading = false;
    bool m_modified = false;
};

} // namespace tarn
