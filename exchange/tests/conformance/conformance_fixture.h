#pragma once

#include "../receive_test_kit.h"

#include <exchange/importers/doc_importers.h>

#include <foundation/settings/param_store.h>
#include <tests/support/build_paths.h>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::test {

// Received files as the depository writes them, kept by hand under conformance/files/ (each
// written from the format's description, not by our writers), packaged the way the depository
// sends them and taken through the whole receive run with the program's importer registry.
class ConformanceTest : public ReceiveTestBase
{
protected:
    void SetUp() override
    {
        ReceiveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SettingsStore()->SetStr(QStringLiteral("RPOrdersReestrDir"), {});
    }

    void FillImporters(TDocImporters &importers) override { RegisterDocImporters(importers); }

    // The bytes of a fixture under conformance/files/, as they lie on disk.
    static QByteArray Fixture(const QString &relativePath)
    {
        QFile file(SourcePath(u"exchange/tests/conformance/files/")
                   + relativePath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
        return file.readAll();
    }

    // A package of the files, each with the signer's detached signature (none: unsigned),
    // zipped and encrypted for the own certificate.
    QString Package(const QString &name, const QList<std::pair<QString, QByteArray>> &files,
                    const QString &signer = QStringLiteral("depo")) const
    {
        const QString folder = QFileInfo(name).completeBaseName();
        QStringList entries;
        for (const auto &[fileName, content] : files) {
            const QString file = m_kit->Write(folder + u'/' + fileName, content);
            entries << file;
            if (!signer.isEmpty())
                entries << m_kit->Sign(file, signer);
        }
        return m_kit->Encrypt(m_kit->Zip(folder + QStringLiteral(".zip"), entries), name);
    }

    // One receive run of the one package; its log.
    QString ReceivePackage(const QString &packageFile)
    {
        Deliver(packageFile);
        Receive();
        return Log();
    }
};

} // namespace tarn::test
