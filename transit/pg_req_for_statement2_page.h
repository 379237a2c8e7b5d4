#pragma once

#include "registrar_page2.h"

#include <memory>

namespace Ui {
class Tfrm_PgReqForStatement2;
}

namespace tarn {

// The page "Pg_ReqForStatement2", a request to a registrar for information in the formats from
// "1.1" on, in pg_reqforstatement and pg_based_info: the kind of information ("HOLD", "TRAN",
// "CONF", "AVAI") decides which panels show and, when the document is saved, which data it
// keeps (RequestKindRule). GUI thread.
class Tfrm_PgReqForStatement2 final : public TRegistrarPage2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tfrm_PgReqForStatement2)

public:
    explicit Tfrm_PgReqForStatement2(QWidget *parent = nullptr);
    ~Tfrm_PgReqForStatement2() override;

    void Open(int docId) override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;

    // The panels of the kind of information shown, the others hidden.
    void ShowInfoPanels();
    // The counterparty's caption and the rule of its documents by the operation confirmed.
    void ShowCounterpartyTexts();
    const QString &CounterpartyCaption() const { return m_counterpartyCaption; }
    // What the kind does not use leaves the body row; unless the kind is a confirmation the
    // counterparty with its documents and the bases leave the version. Nothing on a read-only
    // page.
    void ClearUnusedFields();

private:
    void ceInfoTypeCodeChange();
    void paintPairs();
    QString kind() const;

    std::unique_ptr<Ui::Tfrm_PgReqForStatement2> ui;
    TfrmPg_AuthorizationDoc2 *m_person = nullptr;       // child, "D"
    TfrmPg_AuthorizationDoc2 *m_counterparty = nullptr; // child, "C"
    QString m_counterpartyCaption;
};

} // namespace tarn
