#pragma once

#include "road_program.h"

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/incoming/receive_run.h>

#include <crypto/crypto_services.h>
#include <crypto/tests/crypto_workstation_fixture.h>
#include <shell/exchange_commands.h>
#include <tests/support/depository_peer.h>
#include <tests/support/widget_shot.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarn {
class TOrderSender;
class TfrmEditOrder;
} // namespace tarn

namespace tarn::test {

// One workstation and the depository beside it over the exchange folder, on both databases:
// the workstation over the test PKI with the road's folders (SetRoadSettings), the seeded transfer
// order types with a directory to fill them from, an XML template for order 10, the folder
// transport of the program's registry, a receive registry of the exchange folder with the program's
// importers, and the depository peer reading "out" and answering into "in", checking each order
// against order10.xsd.
class OrderRoadTest : public CryptoWorkstationTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An order 10 from the new-document dialog to the depository, filled through its page
    // (without the receiving depositor unless receivingSide) with one securities line and
    // saved; its number is m_number.
    int NewFilledOrder(bool receivingSide = true);
    // Fills the open editor's order 10 page as the clerk types it (without the receiving
    // depositor unless receivingSide), with one securities line.
    static void FillOrderPage(TfrmEditOrder &editor, bool receivingSide = true);
    // Ends input, ends checking (each after the order's check, as the main window's actions
    // run them) and signs; false with the manager's error when one refused.
    bool FinishAndSign(int docId);
    // Sends everything waiting to be sent with the send dialog.
    void SendWithDialog();
    // The receive action of the user: the configured transport's run; its protocol is kept in
    // m_receiveLog, its result in m_lastReceive.
    void Receive();
    // The main window's exchange commands of the road: its receive (Receive) and the send
    // dialog.
    std::unique_ptr<IExchangeCommands> RoadExchange();

    // One answer round of the depository: how many times it accepted each order number.
    QMap<QString, int> AnswersPerOrder();

    QString Status(int docId) const;
    // "CHANGESTATUS FROM>TO" lines of the document, oldest first.
    QStringList StatusMoves(int docId) const;
    qint64 Count(const QString &sql, const QVariantMap &args = {}) const;
    // The text of the answer file linked to the order ("ANS_ORDER"); empty without one.
    QString AnswerText(int docId) const;

    std::unique_ptr<TDepositoryPeer> m_peer;
    TDocImporters m_importers;
    TReceiverCollection m_receivers;
    std::unique_ptr<TProgramFolderSender> m_folderSender;
    TOrderSender *m_sender = nullptr; // owned by SenderCollection()
    TShotFolder m_shots;
    QString m_number;
    QStringList m_receiveLog;
    TReceiveResult m_lastReceive;
};

} // namespace tarn::test
