#pragma once

#include "registrar_page1.h"

#include <memory>

namespace Ui {
class TfrmTrzt_PgReqForStatement;
}

namespace tarn {

class TfrmPg_AuthorizationDoc;

// The page "Pg_ReqForStatement", a request to a registrar for information in the format "2":
// the kind ("1" register extract, "2" operations on the account, "3" notice of an operation,
// "4" holdings) shows its panel and is the variant of the page's required fields; the issuer,
// the registered person and the kind's own data, in pg_reqforstatement of the document's
// current transit version. GUI thread.
class TfrmTrzt_PgReqForStatement final : public TRegistrarPage1
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrzt_PgReqForStatement)

public:
    explicit TfrmTrzt_PgReqForStatement(QWidget *parent = nullptr);
    ~TfrmTrzt_PgReqForStatement() override;

    void Open(int docId) override;
    void Activate() override;
    void Save() override;
    bool IsModified() const override;

    // The panel of the kind shown, the other three hidden; another text changes nothing.
    void ShowInfoPanels();
    void ShowSecurityText();

private:
    void ceInfoTypeCodeChange();
    void ceSecurityCodeChange(const QString &code);
    void edCounterpartyCodeCodeChange(int circumstances);

    std::unique_ptr<Ui::TfrmTrzt_PgReqForStatement> ui;
    TfrmPg_AuthorizationDoc *m_person = nullptr; // child, "D"
};

} // namespace tarn
