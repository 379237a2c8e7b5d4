#pragma once

#include <QString>
#include <QtGlobal>

namespace tarn {

// The database connection as the program was started with it: the kind ("ACCESS" or
// "SQLSERVER"), the file database's name and the last-write time of the server's connection
// file. Changed tells whether other settings would connect elsewhere, which takes a restart.
// A value type.
class TConnectionRemember final
{
public:
    TConnectionRemember(QString kind, QString fileName);

    // True when the kind differs; for "ACCESS" when the file differs; for "SQLSERVER" when the
    // connection file was written since (a missing file counts as time 0).
    bool Changed(const QString &kind, const QString &fileName) const;

private:
    static qint64 udlWriteTime();

    QString m_kind;
    QString m_fileName;
    qint64 m_udlWriteTime = 0;
};

} // namespace tarn
