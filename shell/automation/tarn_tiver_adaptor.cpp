/*
 * Turns each bus call into a lambda and passes it to the server with the call's message. Calls
 * about an existing document go through Serve; calls naming a file go through ServeImport, whose
 * lambda receives the loaded document's id. The list a lambda returns carries the reply's output
 * arguments, so it is empty except for ImportDoc.
 */
#include "tarn_tiver_adaptor.h"

#include "automation_server.h"
#include "tarn_tiver.h"

namespace tarn {

TTARNTiverAdaptor::TTARNTiverAdaptor(TAutomationServer *server)
    : QDBusAbstractAdaptor(server)
    , m_server(server)
{}

void TTARNTiverAdaptor::ShowDoc(int DocID, const QDBusMessage &message)
{
    // DocID is captured by value because the lambda may run after this method has returned.
    m_server->Serve(message, [DocID](TTARNTiver &tiver) {
        tiver.ShowDoc(DocID);
        return QVariantList();
    });
}

int TTARNTiverAdaptor::ImportDoc(const QString &FileName, const QDBusMessage &message)
{
    m_server->ServeImport(message, FileName,
                          [](TTARNTiver &, int docId) { return QVariantList{docId}; });
    // Only satisfies the signature; the caller's id comes from the lambda's list.
    return 0;
}

void TTARNTiverAdaptor::ImportAndShowDoc(const QString &FileName, bool MoveOrderToDeleted,
                                         const QDBusMessage &message)
{
    m_server->ServeImport(message, FileName, [MoveOrderToDeleted](TTARNTiver &tiver, int docId) {
        tiver.ShowLoadedDoc(docId, MoveOrderToDeleted);
        return QVariantList();
    });
}

void TTARNTiverAdaptor::ShowOrderPrintForm(int DocID, const QDBusMessage &message)
{
    m_server->Serve(message, [DocID](TTARNTiver &tiver) {
        tiver.ShowOrderPrintForm(DocID);
        return QVariantList();
    });
}

void TTARNTiverAdaptor::ImportAndShowOrderPrintForm(const QString &FileName,
                                                    bool MoveOrderToDeleted,
                                                    const QDBusMessage &message)
{
    m_server->ServeImport(message, FileName, [MoveOrderToDeleted](TTARNTiver &tiver, int docId) {
        tiver.ShowLoadedOrderPrintForm(docId, MoveOrderToDeleted);
        return QVariantList();
    });
}

} // namespace tarn
