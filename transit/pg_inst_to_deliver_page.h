#pragma once

#include "registrar_page1.h"

#include <memory>

namespace Ui {
class TfrmTrzt_PgInstToDeliver;
}

namespace tarn {

class TfrmPg_AuthorizationDoc;
class TfrmPgClientInfo;

// The page "pg_InstToDeliver", an instruction to deliver securities sent to a registrar in the
// format "2": the securities with their description, the sender and the receiver with their
// clients, and the one basis of the entry in the register, in pg_insttodeliver of the
// document's current transit version. GUI thread.
class TfrmTrzt_PgInstToDeliver final : public TRegistrarPage1
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrzt_PgInstToDeliver)

public:
    explicit TfrmTrzt_PgInstToDeliver(QWidget *parent = nullptr);
    ~TfrmTrzt_PgInstToDeliver() override;

    void Open(int docId) override;
    void Activate() override;
    void Save() override;
    bool IsModified() const override;

    void ShowSecurityText();

private:
    void ceSecurityCodeChange();
    void ceBaseTypeCodeChange(int circumstances);

    std::unique_ptr<Ui::TfrmTrzt_PgInstToDeliver> ui;
    TfrmPg_AuthorizationDoc *m_sender = nullptr;   // child
    TfrmPg_AuthorizationDoc *m_receiver = nullptr; // child
    TfrmPgClientInfo *m_senderClients = nullptr;   // child
    TfrmPgClientInfo *m_receiverClients = nullptr; // child
};

} // namespace tarn
