/*
 * Takes a connection first and then sets up the thread's data module on it, undoing both in
 * reverse order; an empty m_connection marks that nothing was taken.
 */
#include "worker_data_module.h"

#include "connection_collection.h"
#include "dm.h"

#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>

#include <QUuid>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TWorkerDataModule::TWorkerDataModule(const QString &source)
{
    if (Dm()) {
        m_connection = Dm()->GetAdditionalConnections().GetConnection();
        m_fromDm = true;
    } else if (!source.isEmpty()) {
        // Twelve hex digits of a fresh UUID keep apart the clones that several workers make of one
        // source.
        m_connection = source + u"-worker-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        ConnectionRegistry().OpenClone(source, m_connection, TConnectionPurpose::Additional);
    } else {
        return;
    }
    try {
        InitThreadDU(m_connection);
    } catch (...) {
        // No destructor runs for a constructor that throws, so the connection is given back here.
        releaseConnection();
        throw;
    }
}

TWorkerDataModule::~TWorkerDataModule()
{
    if (m_connection.isEmpty())
        return;
    FreeThreadDU();
    releaseConnection();
}

void TWorkerDataModule::releaseConnection()
{
    if (m_fromDm)
        Dm()->GetAdditionalConnections().FreeConnection(m_connection);
    else
        ConnectionRegistry().Remove(m_connection);
}

} // namespace tarn
