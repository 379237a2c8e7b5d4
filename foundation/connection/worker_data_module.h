#pragma once

#include <QString>

namespace tarn {

// A worker thread's own connection and data module for the length of its work: an additional
// connection of the connection data module (Dm()), or, when there is no such module, a clone of
// source (tools and tests that run without a login); with neither, nothing. The data module
// is the thread's DU(). Made and destroyed on the worker thread; the destructor frees the
// module and gives the connection back, also when the work ended with an exception.
class TWorkerDataModule final
{
public:
    // Throws the connection collection's Exception or EDatabaseError when no connection opens.
    explicit TWorkerDataModule(const QString &source);
    ~TWorkerDataModule();
    Q_DISABLE_COPY_MOVE(TWorkerDataModule)

    // The QtSql name of the thread's connection; empty when there is none.
    const QString &Connection() const { return m_connection; }

private:
    void releaseConnection();

    QString m_connection;
    bool m_fromDm = false;
};

} // namespace tarn
