/*
 * Runs the Python SOAP service as a child process and steers it through files in a shared
 * temporary folder. The setters write mode.json, states.json and rests.xml, and the journal of
 * calls comes back in journal.jsonl, so a change needs no restart of the peer. The constructor
 * returns once the script has reported that it listens or has failed to; Error() should be looked
 * at before the first call.
 */
#include "soap_peer.h"

#include "build_paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>


namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPython = u"/usr/bin/python3"_s;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path + u".tmp"_s);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    // The peer reads the file on every request: it must never see half of it.
    QFile::remove(path);
    // QFile::rename does not overwrite, so the old file has to be removed first. A reader finds a
    // whole file or, for a moment, none.
    QFile::rename(path + u".tmp"_s, path);
}

} // namespace

QString SoapPeer::SkipReason()
{
    // Tries the imports in the same interpreter that runs the peer, since another python3 may have
    // other modules.
    QProcess probe;
    probe.start(kPython, {u"-c"_s, u"import spyne, lxml"_s});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return u"python3-spyne is not installed"_s;
    if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
        return u"openssl is not installed"_s;
    return {};
}

SoapPeer::SoapPeer(const QString &gostConf, const QString &rootPem, TScheme scheme)
    : m_scheme(scheme)
{
    if (scheme == TScheme::Https)
        m_cert = MakeTestCertificate(m_dir.path());
    m_port = FreeLoopbackPort();
    const bool plain = scheme == TScheme::PlainHttp;
    // The script takes its arguments by position, so "-" fills the certificate and key places when
    // there is no TLS, and the GOST pair can only follow them.
    QStringList args{SourcePath(u"tests/support/soap_peer.py"), QString::number(m_port),
                     m_dir.path(), plain ? u"-"_s : m_cert.CertFile,
                     plain ? u"-"_s : m_cert.KeyFile};
    if (!gostConf.isEmpty())
        args << gostConf << rootPem;
    // With the channels merged, a Python traceback ends up in m_error.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(kPython, args);
    // The script says "ready" once it listens.
    for (int i = 0; i < 300 && !m_process.canReadLine(); ++i) {
        // A script that has exited will print nothing more; without this check the loop would run
        // its full 300 rounds of up to 100 ms, about 30 s.
        if (m_process.state() == QProcess::NotRunning)
            break;
        m_process.waitForReadyRead(100);
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (line != "ready")
        m_error = u"the SOAP peer did not start: "_s + QString::fromLocal8Bit(line) +
                  QString::fromLocal8Bit(m_process.readAll());
}

SoapPeer::~SoapPeer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

QString SoapPeer::Url() const
{
    return u"%1://127.0.0.1:%2/WsTiver/WstService"_s
        .arg(m_scheme == TScheme::Https ? u"https"_s : u"http"_s)
        .arg(m_port);
}

QString SoapPeer::OutDir() const
{
    return m_dir.filePath(u"out"_s);
}

QString SoapPeer::InDir() const
{
    return m_dir.filePath(u"in"_s);
}

void SoapPeer::SetFailure(const Failure &failure) const
{
    QJsonObject mode{{u"mode"_s, failure.Mode},
                     {u"code"_s, failure.Code},
                     {u"text"_s, failure.Text},
                     {u"seconds"_s, failure.Seconds}};
    if (!failure.Op.isEmpty())
        mode[u"op"_s] = failure.Op;
    // Part numbers start at 1 here: 0 means every part and is left out of the file.
    if (failure.Part > 0)
        mode[u"part"_s] = failure.Part;
    writeFile(m_dir.filePath(u"mode.json"_s), QJsonDocument(mode).toJson());
}

void SoapPeer::ClearFailure() const
{
    QFile::remove(m_dir.filePath(u"mode.json"_s));
}

void SoapPeer::SetOrderState(const QString &regNo, const QString &state) const
{
    const QString path = m_dir.filePath(u"states.json"_s);
    QFile file(path);
    QJsonObject states;
    // Starts from the states already written, so those of other orders stay and only the one for
    // regNo is replaced. A missing file gives an empty object.
    if (file.open(QIODevice::ReadOnly))
        states = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    states[regNo] = state;
    writeFile(path, QJsonDocument(states).toJson());
}

void SoapPeer::SetRests(const QString &xml) const
{
    writeFile(m_dir.filePath(u"rests.xml"_s), xml.toUtf8());
}

QList<QJsonObject> SoapPeer::Journal() const
{
    QList<QJsonObject> entries;
    QFile file(m_dir.filePath(u"journal.jsonl"_s));
    // Without a journal file, as after ClearJournal, the list is empty rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    }
    return entries;
}

QList<QJsonObject> SoapPeer::Calls(const QString &op) const
{
    QList<QJsonObject> calls;
    // Leaves out calls answered by an injected failure: one failed call and its repeat that was
    // served count as one.
    for (const QJsonObject &entry : Journal())
        if (entry.value(u"op"_s).toString() == op && !entry.contains(u"injected"_s))
            calls << entry;
    return calls;
}

void SoapPeer::ClearJournal() const
{
    QFile::remove(m_dir.filePath(u"journal.jsonl"_s));
}

} // namespace tarn::test
