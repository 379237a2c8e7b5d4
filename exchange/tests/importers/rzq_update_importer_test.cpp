/*
 * Checks the importer of directory updates in two ways: by delivering a whole encrypted package
 * through the receive path, and by calling TRZQUpdateImporter::CanImport directly on files already
 * unpacked. Two builders write the covering letter and the update as XML, while the fixture seeds
 * the centres that senders are looked up in, signs and encrypts files, and lays out packages in a
 * folder. The first test follows one update from delivery to its stored copy, its log row and the
 * applied directory rows. The other two check whether a package is taken, declined with false or
 * stopped by an exception. Every test runs on both SQLite and PostgreSQL.
 */
#include "../receive_test_kit.h"

#include <exchange/importers/doc_importers.h>
#include <exchange/importers/rzq_update_importer.h>
#include <exchange/importers/tranzit_importer.h>
#include <exchange/incoming/receive_context.h>

#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <xml/dictionary/dictionary_apply.h>
#include <xml/xml_errors.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// A covering letter from the participant code about one file.
QByteArray rzqLetter(const QString &sender, const QString &fileName,
                     const QString &encrypted = u"NO"_s,
                     const QString &originalName = u"UPDATE.XML"_s,
                     const QString &root = u"COVERING_LETTER"_s)
{
    // The five-argument arg replaces all markers in one pass, so a value holding a percent sign is
    // not expanded again. %5 fills both the opening and the closing tag and keeps them matched for
    // any root. Values go in without XML escaping, so callers must pass text that is legal where
    // it lands.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><%5><ORIGINATOR><CONTRAGENT>"
            "<CONTRAGENT_CODE>%1</CONTRAGENT_CODE></CONTRAGENT></ORIGINATOR><DOCS>"
            "<DOC ENCRYPTED=\"%2\"><ORIGINAL_FILE_NAME>%3</ORIGINAL_FILE_NAME>"
            "<FILE_NAME>%4</FILE_NAME></DOC></DOCS></%5>"_s)
        .arg(sender, encrypted, originalName, fileName, root)
        .toUtf8();
}

// A directory update of one PARTAD value.
QByteArray rzqUpdate(const QString &releaseDate, const QString &root = u"UPDATE"_s)
{
    // Each record's values follow the order of its field_defs, so BASE, 8 and восемь land in
    // partad_dict_id, qvt_code and display_value. The date goes in as given, which lets a caller
    // add a time after it.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1><header><release_date>%2"
            "</release_date></header><data_update><t><table_name>partad_dicts</table_name>"
            "<field_defs><field iskey=\"Y\">partad_dict_id</field><field iskey=\"Y\">qvt_code"
            "</field><field>display_value</field></field_defs><table_record>"
            "<field_value>BASE</field_value><field_value>8</field_value>"
            "<field_value>восемь</field_value></table_record></t><t><table_name>dl_form_code"
            "</table_name><field_defs><field iskey=\"Y\">code</field><field>description</field>"
            "</field_defs><table_record><field_value>F0103</field_value>"
            "<field_value>Поручение на списание</field_value>"
            "</table_record></t></data_update></%1>"_s)
        .arg(root, releaseDate)
        .toUtf8();
}

} // namespace

// The bank's updates, received through the whole receive path with the program's importers and
// asked directly of the importer.
class RZQUpdateImporterTest : public ReceiveTestBase
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base returns from the base method only, not from this
        // one. The check below must therefore come before the first SQL, which needs a working
        // database.
        ReceiveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three senders cover three lookups: DC01 has one code, DC02 has a row with an empty
        // code and is expected to yield UNK, and DC03 has two rows, so its packages are not taken.
        ExecSQL(u"insert into distribution_centers (person_code, distribution_center, name) values "
                "('DC01', 'RZQ', 'Центр РЗК'), ('DC02', '', 'Центр без кода'), "
                "('DC03', 'RZQ', 'Центр дважды'), ('DC03', 'SLF', 'Центр дважды')"_s);
    }

    void FillImporters(TDocImporters &importers) override { RegisterDocImporters(importers); }

    // The update signed inside by a distribution centre and closed for this workstation.
    QByteArray ClosedUpdate(const QByteArray &plain) const
    {
        // The order is write, sign, encrypt: the recipient decrypts first and finds a signed
        // message around the XML. The result is returned as bytes so that the caller can put it
        // into a package under whatever name the case needs.
        const QString in = m_kit->Write(u"closed/plain.xml"_s, plain);
        const QString signedFile = m_kit->Path(u"closed/signed.p7"_s);
        // The -nodetach option keeps the content inside the signature file, and -binary stops
        // openssl from converting line ends; the first test compares the stored copy byte for
        // byte. EXPECT is used because ASSERT cannot return from a method that has a result.
        EXPECT_EQ(m_env->Pki().Openssl({u"cms"_s, u"-sign"_s, u"-nodetach"_s, u"-binary"_s,
                                        u"-in"_s, in, u"-signer"_s,
                                        m_env->Pki().File(u"participant.pem"_s), u"-inkey"_s,
                                        m_env->Pki().File(u"participant.key"_s), u"-outform"_s,
                                        u"DER"_s, u"-out"_s, signedFile}),
                  0);
        return TCryptoTestEnv::ReadFile(m_kit->Encrypt(signedFile, u"closed/update.cry"_s));
    }

    // The package as the depository forwards it: each file with its signature, zipped and
    // closed for this workstation.
    QString Package(const QString &name, const QList<std::pair<QString, QByteArray>> &files)
    {
        // For rzq.cry the base name is rzq, so the files are written under rzq/ and zipped as
        // rzq.zip before encryption.
        const QString folder = QFileInfo(name).completeBaseName();
        QStringList entries;
        for (const auto &[fileName, content] : files) {
            const QString file = m_kit->Write(folder + u'/' + fileName, content);
            entries << file << m_kit->Sign(file, u"depo"_s);
        }
        return m_kit->Encrypt(m_kit->Zip(folder + u".zip"_s, entries), name);
    }

    // Files of a package as the run hands them over, in the folder "pkg" below the program
    // folder: stored ids 1001 ..., journal ids 2001 ...
    TFileList Unpacked(const QList<std::pair<QString, QByteArray>> &files) const
    {
        // The folder is created here on each call because the tests remove it between packages.
        QDir().mkpath(File(u"pkg"_s));
        TFileList list;
        for (const auto &[fileName, content] : files) {
            // Both ids follow from the index, so a test can tell which file the importer chose:
            // the second file gets stored id 1002 and journal id 2002.
            const int index = list.Add(m_env->WriteFile(u"pkg/"_s + fileName, content));
            list.SetFileID(index, 1001 + index);
            list.SetImpFileID(index, 2001 + index);
        }
        return list;
    }
};

TEST_P(RZQUpdateImporterTest, AClosedUpdateIsStoredReadableLoggedWithItsCentreAndApplied)
{
    const QByteArray plain = rzqUpdate(u"01.06.09"_s);
    // The letter names update.xml while the package holds UPDATE.XML, so the match must ignore
    // case. Its ENCRYPTED value is YES, which makes the importer decrypt the file before reading
    // it.
    Deliver(Package(u"rzq.cry"_s, {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"update.xml"_s, u"YES"_s)},
                                   {u"UPDATE.XML"_s, ClosedUpdate(plain)}}));
    Receive();
    ASSERT_EQ(Count(u"s_update_log"_s), 1) << Log().toStdString();
    // RZQ is the code seeded for DC01, and the first logged update gets number 1. The applied mark
    // is still N, since receiving logs the update and leaves applying to a separate call.
    EXPECT_EQ(GetSQLValue(u"select dc || '|' || applied || '|' || update_number from s_update_log"_s)
                  .toString(),
              u"RZQ|N|1"_s);
    // The two-digit year 09 must be read as 2009, and a date without a time gives midnight.
    EXPECT_EQ(GetSQLValue(u"select release_date from s_update_log"_s).toDateTime(),
              QDateTime(QDate(2009, 6, 1), QTime(0, 0)));
    EXPECT_TRUE(SettingsStore()->GetBool(u"RECEIVE_DICT_UPDATER"_s));

    // The log row points at the journal entry and that entry points at the stored file, so the
    // join finds the copy that belongs to this update.
    const qint64 fileId =
        GetSQLValue(u"select f.file_id from imp_files f inner join s_update_log u "
                    "on u.imp_file_id = f.imp_file_id"_s)
            .toLongLong();
    const QString stored = File(u"stored.xml"_s);
    ExtractStoredFile(fileId, stored, true, false);
    // Equality with the plain bytes proves that the decrypted update was stored and not the closed
    // file that arrived.
    EXPECT_EQ(TCryptoTestEnv::ReadFile(stored), plain);
    QStringList left;
    // The search covers the program folder and its subfolders for closed files left after the run.
    // Paths under kit are left out because the test itself writes encrypted files there.
    for (QDirIterator it(File({}), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.endsWith(u".CRY"_s, Qt::CaseInsensitive) && !file.contains(u"/kit/"_s))
            left << file;
    }
    EXPECT_EQ(left, QStringList());

    // A centre other than the depository writes what it is granted, its rows under its dc.
    ExecSQL(u"insert into distr_center_tables (dc, table_name, self_record) "
            "values ('RZQ', 'partad_dicts', 'Y'), ('RZQ', 'dl_form_code', 'Y')"_s);
    // The grants above must exist before this call. The first table is then checked by its key
    // alone, the second by dc as well, which shows that the row was written under the sending
    // centre.
    ApplyDictionaryUpdate(GetSQLValue(u"select update_id from s_update_log"_s).toInt(), nullptr);
    EXPECT_EQ(GetSQLValue(u"select applied from s_update_log"_s).toString(), u"Y"_s);
    EXPECT_EQ(GetSQLValue(u"select display_value from partad_dicts where qvt_code = '8'"_s)
                  .toString(),
              u"восемь"_s);
    EXPECT_EQ(GetSQLValue(u"select description from dl_form_code where dc = 'RZQ' and "
                          "code = 'F0103'"_s)
                  .toString(),
              u"Поручение на списание"_s);
}

TEST_P(RZQUpdateImporterTest, PackagesAreTakenOnlyAsTheLetterAndTheCentresAllow)
{
    const QByteArray canary = "canary: must stay as it is";
    // This file lies one level above pkg, so ../UPDATE.XML in a letter would resolve to it;
    // another case names it by its full path. Its bytes are compared after each case to show that
    // neither path was written to.
    const QString outside = m_env->WriteFile(u"UPDATE.XML"_s, canary);
    struct Case
    {
        const char *what;
        QList<std::pair<QString, QByteArray>> files;
        // For declined cases dc and released stay at their defaults, as they are compared only
        // when this is true.
        bool taken;
        QString dc;
        QDateTime released;
    };
    const QDateTime june = QDateTime(QDate(2009, 6, 1), QTime(0, 0));
    // Each case departs from the first in one respect. Only the exact word YES asks for
    // decryption, so "yes" still leaves a readable open update. The sender with quotes must be
    // compared as one plain value that matches no person_code. The two cases that name a file
    // outside the package say YES, so a decryption in place would touch the outside file.
    const Case cases[] = {
        {"an open update from a centre",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         true, u"RZQ"_s, june},
        {"the letter second, a date with its time",
         {{u"UPDATE.XML"_s, rzqUpdate(u"02.06.09 13:14:15"_s)},
          {u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"update.xml"_s)}},
         true, u"RZQ"_s, QDateTime(QDate(2009, 6, 2), QTime(13, 14, 15))},
        {"the letter's root in small letters",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s, u"NO"_s, u"UPDATE.XML"_s,
                                    u"covering_letter"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         true, u"RZQ"_s, june},
        {"\"yes\" is no closed update: read as it arrived",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s, u"yes"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         true, u"RZQ"_s, june},
        {"a centre without its code",
         {{u"WINF.XML"_s, rzqLetter(u"DC02"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         true, u"UNK"_s, june},
        {"a sender listed as two centres",
         {{u"WINF.XML"_s, rzqLetter(u"DC03"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"a sender that is no centre",
         {{u"WINF.XML"_s, rzqLetter(u"DC09' or '1'='1"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"three files",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)},
          {u"MORE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"another original file",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s, u"NO"_s, u"OTHER.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"a file name leading out of the package",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"../UPDATE.XML"_s, u"YES"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"a file outside the package",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, outside, u"YES"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"a file name of no file of the package",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"OTHER.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
        {"an update of another root",
         {{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s, u"NOT_UPDATE"_s)}},
         false},
        {"no covering letter",
         {{u"LETTER.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s)},
          {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}},
         false},
    };
    TReceiveContext context;
    context.SetCrypto(&m_env->Manager());
    for (const Case &c : cases) {
        // Files of an earlier case, such as MORE.XML, would otherwise be counted in the check at
        // the end of the loop.
        QDir(File(u"pkg"_s)).removeRecursively();
        TFileList files = Unpacked(c.files);
        // A new importer for each case keeps the centre, date and letter index of one case from
        // answering for the next.
        TRZQUpdateImporter importer;
        importer.Context = &context;
        EXPECT_EQ(importer.CanImport(files), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(importer.DistributionCenter(), c.dc) << c.what;
            EXPECT_EQ(importer.ReleaseDate(), c.released) << c.what;
            // A taken package has two files, so 1 minus the letter's index is the update's index.
            // With the letter at 0 the id is 2002; with the letter second it is 2001.
            EXPECT_EQ(importer.UpdateImpFileId(), files.GetImpFileID(1 - importer.WinfIndex()))
                << c.what;
        }
        EXPECT_EQ(TCryptoTestEnv::ReadFile(outside), canary) << c.what;
        EXPECT_EQ(QDir(File(u"pkg"_s)).entryList(QDir::Files).size(), c.files.size()) << c.what;
    }
    // This looks in the program folder itself without descending, for decrypted or closed working
    // files left beside pkg.
    EXPECT_EQ(QDir(File({})).entryList({u"*.CRY"_s, u"*.SGN"_s}, QDir::Files), QStringList());
}

TEST_P(RZQUpdateImporterTest, AMissingReleaseDateOrAnUnreadableUpdateStopsThePackage)
{
    TReceiveContext context;
    context.SetCrypto(&m_env->Manager());
    // One importer serves both calls, so the exception from the first must leave it able to
    // examine the second package.
    TRZQUpdateImporter importer;
    importer.Context = &context;

    // The letter is in order and the root is right, but there is no release_date. CanImport must
    // then throw instead of returning false, which would mean a package of another kind.
    TFileList undated = Unpacked({{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s)},
                                  {u"UPDATE.XML"_s, "<UPDATE><header/></UPDATE>"}});
    EXPECT_THROW(importer.CanImport(undated), EXMLMustGetValue);

    QDir(File(u"pkg"_s)).removeRecursively();
    // The letter announces a closed update while the file is plain XML, so decryption has nothing
    // it can open.
    TFileList notClosed = Unpacked({{u"WINF.XML"_s, rzqLetter(u"DC01"_s, u"UPDATE.XML"_s, u"YES"_s)},
                                    {u"UPDATE.XML"_s, rzqUpdate(u"01.06.09"_s)}});
    try {
        importer.CanImport(notClosed);
        ADD_FAILURE() << "an update that does not decrypt was taken";
    } catch (const EFatalTranzitException &error) {
        // Only the start of the message, up to the carriage return, is fixed here; what follows is
        // left open.
        EXPECT_TRUE(error.Message().startsWith(
            u"Получатель не смог расшифровать \"закрытый конверт\". \r"_s))
            << error.Message().toStdString();
    }
    // QDir sorts by name, so UPDATE.XML comes first although WINF.XML was added first. Both files
    // must survive the failed attempt with nothing added beside them.
    EXPECT_EQ(QDir(File(u"pkg"_s)).entryList(QDir::Files),
              QStringList({u"UPDATE.XML"_s, u"WINF.XML"_s}));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RZQUpdateImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
