#pragma once

#include "registrar_page2.h"

#include <memory>

namespace Ui {
class TfrmTrzt_PgInstToDeliver2;
}

namespace tarn {

// The page "pg_InstToDeliver2", an instruction to deliver securities sent to a registrar in
// the formats from "1.1" on: the securities (issuer, security with its description, quantity
// with a fractional part, deal amount, encumbrance), the two parties, the bases and additional
// information, in pg_insttodeliver and pg_based_info. Only unencumbered securities may be
// delivered this way, and at least one basis is required. GUI thread.
class TfrmTrzt_PgInstToDeliver2 final : public TRegistrarPage2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrzt_PgInstToDeliver2)

public:
    explicit TfrmTrzt_PgInstToDeliver2(QWidget *parent = nullptr);
    ~TfrmTrzt_PgInstToDeliver2() override;

    void Open(int docId) override;
    quint8 SyntaxCheck(int docId) override;

private:
    void paintPairs();

    std::unique_ptr<Ui::TfrmTrzt_PgInstToDeliver2> ui;
    TfrmPg_AuthorizationDoc2 *m_sender = nullptr;   // child
    TfrmPg_AuthorizationDoc2 *m_receiver = nullptr; // child
};

} // namespace tarn
