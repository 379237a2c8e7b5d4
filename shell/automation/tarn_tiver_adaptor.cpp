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
    m_server->Serve(message, [DocID](TTARNTiver &tiver) {
        tiver.ShowDoc(DocID);
        return QVariantList();
    });
}

int TTARNTiverAdaptor::ImportDoc(const QString &FileName, const QDBusMessage &message)
{
    m_server->Serve(
        message, [FileName](TTARNTiver &tiver) { return QVariantList{tiver.ImportDoc(FileName)}; });
    return 0;
}

void TTARNTiverAdaptor::ImportAndShowDoc(const QString &FileName, bool MoveOrderToDeleted,
                                         const QDBusMessage &message)
{
    m_server->Serve(message, [FileName, MoveOrderToDeleted](TTARNTiver &tiver) {
        tiver.ImportAndShowDoc(FileName, MoveOrderToDeleted);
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
    m_server->Serve(message, [FileName, MoveOrderToDeleted](TTARNTiver &tiver) {
        tiver.ImportAndShowOrderPrintForm(FileName, MoveOrderToDeleted);
        return QVariantList();
    });
}

} // namespace tarn
