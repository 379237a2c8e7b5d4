#pragma once

#include <exchange/importers/doc_importer.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/file_list.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/incoming/receive_run.h>

#include <crypto/tests/crypto_workstation_fixture.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace tarn::test {

// Packages as the depository makes them, with the outside tools: each file with a detached
// signature (openssl cms -sign -binary -outform DER) under its name with ".SGN", zipped by
// Info-ZIP's zip, the zip encrypted with openssl cms -encrypt -gost89 for a test PKI
// certificate. Files are made in a folder of the kit's own.
class TPackageKit
{
public:
    TPackageKit(const TestPki &pki, QString dir)
        : m_pki(pki)
        , m_dir(std::move(dir))
    {
        QDir().mkpath(m_dir);
    }

    QString Path(const QString &name) const { return m_dir + u'/' + name; }

    QString Write(const QString &name, const QByteArray &content) const
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }

    // The detached signature of file by the PKI's key pair signer, beside it with ".SGN".
    QString Sign(const QString &file, const QString &signer) const
    {
        const QString sign = ChangeFileExt(file, QStringLiteral(".SGN"));
        EXPECT_EQ(m_pki.Openssl({QStringLiteral("cms"), QStringLiteral("-sign"),
                                 QStringLiteral("-binary"), QStringLiteral("-in"), file,
                                 QStringLiteral("-signer"), m_pki.File(signer + u".pem"),
                                 QStringLiteral("-inkey"), m_pki.File(signer + u".key"),
                                 QStringLiteral("-outform"), QStringLiteral("DER"),
                                 QStringLiteral("-out"), sign}),
                  0);
        return sign;
    }

    QString Zip(const QString &zipName, const QStringList &files) const
    {
        const QString zip = Path(zipName);
        QFile::remove(zip);
        RunPeer(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-j"),
                                                   QStringLiteral("-X"), zip} + files);
        return zip;
    }

    QString Encrypt(const QString &input, const QString &output,
                    const QString &recipient = QStringLiteral("own")) const
    {
        const QString out = Path(output);
        EXPECT_EQ(m_pki.Openssl({QStringLiteral("cms"), QStringLiteral("-encrypt"),
                                 QStringLiteral("-binary"), QStringLiteral("-gost89"),
                                 QStringLiteral("-in"), input, QStringLiteral("-outform"),
                                 QStringLiteral("DER"), QStringLiteral("-out"), out,
                                 m_pki.File(recipient + u".pem")}),
                  0);
        return out;
    }

    // A whole package: one file of content signed by signer (none: no signature), zipped and
    // encrypted for the own certificate as name.
    QString Package(const QString &name, const QString &fileName, const QByteArray &content,
                    const QString &signer = QStringLiteral("depo")) const
    {
        const QString folder = QFileInfo(name).completeBaseName();
        const QString file = Write(folder + u'/' + fileName, content);
        QStringList files{file};
        if (!signer.isEmpty())
            files << Sign(file, signer);
        return Encrypt(Zip(folder + u".zip", files), name);
    }

private:
    const TestPki &m_pki;
    QString m_dir;
};

// An importer for the tests: takes the packages whose first file's name begins with Prefix,
// records what it was given, files them into TargetDir, and can raise when it has done its work.
class TRecordingImporter final : public TDocImporter
{
public:
    struct TSeen
    {
        QString Name;
        qint64 FileId = 0;
        qint64 ImpFileId = 0;
    };

    explicit TRecordingImporter(QString prefix)
        : Prefix(std::move(prefix))
    {}

    bool CanImport(const TFileList &files) override
    {
        return files.Count() > 0
            && QFileInfo(files[0]).fileName().startsWith(Prefix, Qt::CaseInsensitive);
    }
    void Import(TFileList &files) override
    {
        TDocImporter::Import(files);
        for (int i = 0; i < files.Count(); ++i)
            Seen.push_back({QFileInfo(files[i]).fileName(), files.GetFileID(i),
                            files.GetImpFileID(i)});
        if (OnImport)
            OnImport(files);
        MoveToTargetDir(files);
        if (!RaiseFor.isEmpty() && QFileInfo(files[0]).fileName().startsWith(RaiseFor))
            throw Exception(QStringLiteral("Импортер не справился"));
    }
    QString GetCaption() override { return QStringLiteral("Тестовый документ"); }
    QString GetTargetDir() override { return TargetDir; }

    QString Prefix;
    // Where the package's files are filed, as the letter importers file theirs; empty: left.
    QString TargetDir;
    QString RaiseFor;
    std::function<void(TFileList &)> OnImport;
    std::vector<TSeen> Seen;
};

// The workstation over the test PKI receiving from the exchange folder "in": the receive
// settings under the test's program folder, a package kit, an importer registry of the test's
// own (by default a recording importer for packages whose first file begins with "good") and
// the exchange folder's receiver.
class ReceiveTestBase : public CryptoWorkstationTest
{
protected:
    void SetUp() override
    {
        CryptoWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFolder(QStringLiteral("BadDocumentsDir"), QStringLiteral("Bad"));
        SetFolder(QStringLiteral("UnknownFilesDir"), QStringLiteral("Unknown"));
        SetFolder(QStringLiteral("COMMFOLDERS_IMPORTDIR"), QStringLiteral("in"));
        SettingsStore()->SetStr(QStringLiteral("ExchangeMethod"), QStringLiteral("CommFolders"));
        // The test databases start without the seeded order catalog, unless asked for it.
        if (m_catalog == TestCatalog::Emptied)
            ExecSQL(QStringLiteral("insert into order_descriptors (order_desc_id, order_type_id, "
                                   "isactive) values (300, 'EXT_FILE', 'Y')"));
        m_kit = std::make_unique<TPackageKit>(m_env->Pki(), File(QStringLiteral("kit")));
        FillImporters(m_importers);
        Prepare(m_receiver);
    }

    // The test's importer registry; m_importer stays empty when an override fills it.
    virtual void FillImporters(TDocImporters &importers)
    {
        m_importer = &static_cast<TRecordingImporter &>(
            importers.AddImporter(std::make_unique<TRecordingImporter>(QStringLiteral("good"))));
    }

    void Prepare(TOrderReceiver &receiver)
    {
        receiver.SetCryptoManager(&m_env->Manager());
        receiver.SetImporters(&m_importers);
        receiver.ShowResults = false;
    }

    // Puts a package into the exchange folder under its own name.
    QString Deliver(const QString &package) const
    {
        const QString target = File(QStringLiteral("in/") + QFileInfo(package).fileName());
        EXPECT_TRUE(QFile::copy(package, target));
        return target;
    }
    QStringList Folder(const QString &name) const
    {
        return QDir(File(name)).entryList(QDir::Files, QDir::Name);
    }
    qint64 Count(const QString &sql, const QVariantMap &args = {}) const
    {
        return GetSQLValueFmt(QStringLiteral("select count(*) as id from ") + sql, args).toLongLong();
    }
    // One run of the exchange folder's receiver; its result is kept for Log.
    const TReceiveResult &Receive()
    {
        m_last = ReceiveDocuments(m_receiver);
        return m_last;
    }
    QString Log() const { return m_last.LogLines.join(u'\n'); }
    // The package file loaded by hand, as a clerk loads one from a folder ("Загрузить"); its
    // result is kept for Log and the journal's lookups. The file stays where it is, unless it
    // was taken from the bad-files folder and imported.
    TReceiveResult LoadByHand(const QString &file)
    {
        TFileReceiver receiver(file);
        Prepare(receiver);
        m_last = ReceiveDocuments(receiver);
        const bool fromBad =
            QFileInfo(file).absolutePath() == QFileInfo(File(QStringLiteral("Bad"))).absoluteFilePath();
        EXPECT_EQ(QFile::exists(file), !(fromBad && m_last.HandedOverPackages() == 1))
            << file.toStdString();
        return m_last;
    }
    // The journal's row of the package received as packageName: the row of its stored file
    // when it was stored (taken by an importer, put aside), else the row the last run gave it.
    // A refused package stores nothing: the run journals its packages in the order its log
    // names them ("Пакет документов <name>"). 0 when there is none.
    qint64 PackageIdOf(const QString &packageName) const
    {
        const qint64 stored =
            GetSQLValueFmt(QStringLiteral("select max(p.package_id) as id from imp_packages p, "
                                          "files f where f.file_name = :name and f.file_type = "
                                          "'IMP_PKG' and p.file_id = f.file_id"),
                           {{QStringLiteral("name"), packageName}})
                .toLongLong();
        if (stored > 0)
            return stored;
        QList<qint64> rows;
        {
            TQuerySlot slot;
            TQVTQuery &packages = slot.Open(
                QStringLiteral("select package_id from imp_packages where import_id = :import "
                               "order by package_id"),
                {{QStringLiteral("import"), m_last.ImportId}});
            PreScan(&packages);
            while (Scan(packages))
                rows << packages.GetValue(QStringLiteral("package_id")).toLongLong();
        }
        qsizetype index = 0;
        for (const QString &line : m_last.LogLines) {
            if (!line.startsWith(u"Пакет документов "))
                continue;
            if (line.mid(17) == packageName)
                return index < rows.size() ? rows[index] : 0;
            ++index;
        }
        return 0;
    }

    // Actions of the package received as packageName: "P DECRYPT Y", "F SIGN N" ...
    QStringList ActionsOf(const QString &packageName) const
    {
        QStringList actions;
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(
            QStringLiteral(
                "select a.pkg_or_file, a.action_name, a.success from imp_actions a "
                "where (a.pkg_or_file = 'P' and a.object_id = :package) or (a.pkg_or_file = "
                "'F' and a.object_id in (select imp_file_id from imp_files where package_id = "
                ":package)) order by a.action_id"),
            {{QStringLiteral("package"), PackageIdOf(packageName)}});
        PreScan(&rows);
        while (Scan(rows))
            actions << rows.GetValue(QStringLiteral("pkg_or_file")).toString() + u' '
                    + rows.GetValue(QStringLiteral("action_name")).toString() + u' '
                    + rows.GetValue(QStringLiteral("success")).toString();
        return actions;
    }

    // The journal's text of the package's own action (DECRYPT, UNPACK).
    QString PackageActionText(const QString &packageName, const QString &action) const
    {
        return GetSQLValueFmt(
                   QStringLiteral("select error_message as id from imp_actions where "
                                  "pkg_or_file = 'P' and object_id = :package and "
                                  "action_name = :action"),
                   {{QStringLiteral("package"), PackageIdOf(packageName)},
                    {QStringLiteral("action"), action}})
            .toString();
    }

    std::unique_ptr<TPackageKit> m_kit;
    TDocImporters m_importers;
    TRecordingImporter *m_importer = nullptr; // owned by m_importers
    TDirOrderReceiver m_receiver;
    TReceiveResult m_last;
};

} // namespace tarn::test
