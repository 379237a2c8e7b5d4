#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarn::test {

// Runs an outside tool (unzip, zip, python3, openssl...) to its end and returns its standard
// output. A tool that does not finish within a minute or exits with an error fails the
// current test, with its error output.
QByteArray RunPeer(const QString &program, const QStringList &args, const QString &workDir = {});

// An entry of an archive made by a real archiver: the name exactly as these bytes (as Windows
// archivers and hostile packages write them), stored or deflated, with the UTF-8 flag only
// where asked.
struct TestZipEntry
{
    QByteArray rawName;
    QByteArray content;
    bool stored = false;
    bool utf8Flag = false;
};

// Writes an archive of the entries at path with Python's zipfile and returns its bytes.
QByteArray WriteTestZip(const QString &path, const QList<TestZipEntry> &entries);

} // namespace tarn::test
