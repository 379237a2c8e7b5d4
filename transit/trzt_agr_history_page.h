#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TTrzt_Agr_HistoryViewF;
}

namespace tarn {

class TQVTQuery;

// The page "trz_history" of a transit agreement: its versions with their sending and receipt
// and the depository's storage ids of their files, the text and the parameters of a version
// (the history window), and the orders made from the agreement, any of which opens in the
// editor. Nothing to save. Destroying the page frees the history window. GUI thread.
class TTrzt_Agr_HistoryViewF final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_Agr_HistoryViewF)

public:
    explicit TTrzt_Agr_HistoryViewF(QWidget *parent = nullptr);
    ~TTrzt_Agr_HistoryViewF() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Save() override;
    void Close() override;

    // "Параметры договора": the version the list stands on in the history window.
    void btnParamsClick();
    // "Текст соглашения": the version's agreement text, read-only in the word processor.
    void btnTextClick();
    // A double click on an order: the editor saves and closes this document and opens it.
    void grdOrdersDblClick();

    // The SQL of the version list of an agreement table (a code constant).
    static QString VersionsSql(const QString &table);

private:
    void openVersions(int docId);
    void openOrders(int docId);

    std::unique_ptr<Ui::TTrzt_Agr_HistoryViewF> ui;
    TQVTQuery *m_history = nullptr; // child: qHistory
    TQVTQuery *m_orders = nullptr;  // child: qOrders
    QString m_orderType;
};

} // namespace tarn
