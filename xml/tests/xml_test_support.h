/*
 * Gives the XML tests their fixture paths, raw access to whole files, and a way to run an outside
 * tool and keep its result.
 */
#pragma once

#include <tests/support/qt_printers.h>
#include <tests/support/build_paths.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tarn::test {

// A fixture file of the XML library's tests.
inline QString XmlTestData(const QString &name)
{
    return SourcePath(u"xml/tests/data/") + name;
}

// A file that can't be opened reads as an empty array, so the caller's own comparison has to
// notice it.
inline QByteArray XmlReadBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this function;
// the calling test goes on.
inline void XmlWriteBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What a peer tool said: its exit code (-1 when it did not run) and its merged output.
struct XmlToolResult
{
    int ExitCode = -1;
    QString Output;
};

inline XmlToolResult RunXmlTool(const QString &program, const QStringList &arguments,
                                const QByteArray &input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {-1, program + QStringLiteral(" did not start (is it installed?)")};
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the tool its end of input; one that reads standard input would
    // otherwise wait for more.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // A crash has no meaningful exit code and is reported as -1, like a failed start.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

} // namespace tarn::test
