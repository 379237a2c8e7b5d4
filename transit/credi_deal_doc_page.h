#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TFrameCrediDealDoc;
}

namespace tarn {

class TQVTQuery;

// The page "credi_deal_doc", the documents linked to a settlement REPO deal (doc_doc
// 'CRDL_DOC'): its transit documents, its orders and the working reports on those orders.
// A report is previewed; any other document is opened in the editor's place after the user
// agrees to close the deal. Printing keeps the printed row selected. GUI thread.
class TFrameCrediDealDoc final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameCrediDealDoc)

public:
    explicit TFrameCrediDealDoc(QWidget *parent = nullptr);
    ~TFrameCrediDealDoc() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Close() override;

    // The linked documents of the deal, with the binary order of report types on both
    // databases.
    static QString DealDocumentsSql();
    TQVTQuery &qCrediDealDocs() const { return *m_docs; }

    void btnOpenClick();
    void btnPrintDocClick();
    void btnPreviewClick();

private:
    void print(bool preview);

    std::unique_ptr<Ui::TFrameCrediDealDoc> ui;
    TQVTQuery *m_docs = nullptr; // child
};

} // namespace tarn
