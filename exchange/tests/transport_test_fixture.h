#pragma once

#include "send_run_fixture.h"

#include <exchange/outgoing/order_sender.h>

#include <documents/filestore/file_store.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <tests/support/mail_peers.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

namespace tarn::test {

// The send run's world for the real transports: the program log in the program folder, the
// depository's address, and after every test no password the test used in any log (program
// log, mail log, send logs).
class TransportFixture : public SendRunFixture
{
protected:
    void SetUp() override
    {
        SendRunFixture::SetUp();
        if (IsSkipped())
            return;
        GetTarnLogFile().SetFileName(File(u"tarn.log"_s));
        WriteLog(u"Тест транспорта"_s);
        SettingsStore()->SetStr(u"MAILER_QVTADDRESS"_s, u"depo@example.org"_s);
    }

    void TearDown() override
    {
        if (m_env) {
            FreeTarnLogFile();
            // The search below means something only when the program log was written.
            EXPECT_TRUE(QFileInfo::exists(File(u"tarn.log"_s)));
            QDirIterator logs(m_env->Dir(), {u"*.log"_s, u"*.txt"_s}, QDir::Files,
                              QDirIterator::Subdirectories);
            while (logs.hasNext()) {
                const QString log = logs.next();
                const QByteArray text = TCryptoTestEnv::ReadFile(log);
                for (const QString &secret : std::as_const(m_secrets)) {
                    EXPECT_FALSE(text.contains(secret.toUtf8())) << log.toStdString();
                    EXPECT_FALSE(text.contains(ToWin1251(secret))) << log.toStdString();
                }
            }
        }
        SendRunFixture::TearDown();
    }

    // A password that must never reach a log.
    void KeepSecret(const QString &password) { m_secrets << password; }

    // The stored packages by name, with their bodies.
    QMap<QString, QByteArray> StoredPackages() const
    {
        QMap<QString, QByteArray> packages;
        const QString dir = File(u"stored"_s);
        QDir().mkpath(dir);
        TQuerySlot slot;
        TQVTQuery &rows =
            slot.Open(u"select file_id, file_name from files where file_type = 'PACKAGE'"_s, {});
        PreScan(&rows);
        while (Scan(rows)) {
            const QString name = rows.GetValue(u"file_name"_s).toString();
            ExtractStoredFile(rows.GetValue(u"file_id"_s).toLongLong(), dir + u'/' + name, false,
                              false);
            packages.insert(name, TCryptoTestEnv::ReadFile(dir + u'/' + name));
        }
        return packages;
    }

    // The attachments of a message file by name, with their contents, as Python's email reads
    // them.
    QMap<QString, QByteArray> Attachments(const QString &eml) const
    {
        static constexpr char kSaveAttachments[] = R"(
import json, os, sys, email, email.policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
names = []
for i, p in enumerate(m.iter_attachments()):
    open(os.path.join(sys.argv[2], str(i)), 'wb').write(p.get_content())
    names.append(p.get_filename())
print(json.dumps(names))
)";
        const QString dir = File(u"attachments"_s);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const QJsonArray names =
            QJsonDocument::fromJson(RunPython(kSaveAttachments, {eml, dir})).array();
        QMap<QString, QByteArray> attachments;
        for (qsizetype i = 0; i < names.size(); ++i)
            attachments.insert(names[i].toString(),
                               TCryptoTestEnv::ReadFile(dir + u'/' + QString::number(i)));
        return attachments;
    }

    // A sender of the program's kind on the test PKI, without the result dialog.
    template <class T> std::unique_ptr<T> MakeSender() const
    {
        auto sender = std::make_unique<T>();
        sender->SetCryptoManager(&m_env->Manager());
        sender->ShowResult = false;
        return sender;
    }

    // Every order in SEND through sender.
    void SendAll(TOrderSender &sender)
    {
        TDocumentCollection docs;
        GetDocumentsToSend(docs);
        SendDocuments(&sender, docs, {}, false);
    }

private:
    QStringList m_secrets;
};

} // namespace tarn::test
