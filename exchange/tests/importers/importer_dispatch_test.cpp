/*
 * Checks which importer the registry picks for a received package and what that importer leaves in
 * the database, the log and the import folders. Tests write a file, wrap its path in a file list
 * with package() and ask FindImporter for the importer. The tests that go on to import call Import
 * on the same list and then look at the stored rows and at where the file ended up. The
 * parameterised tests run once on SQLite and once on PostgreSQL.
 */
#include "importer_test_env.h"

#include <exchange/importers/answer_importers.h>
#include <exchange/importers/archive_doc_importer.h>
#include <exchange/importers/confirmation_importers.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/importers/info_letter_importers.h>
#include <exchange/importers/order_importer.h>
#include <exchange/importers/tranzit_importer.h>
#include <exchange/importers/update_importer.h>

#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <typeinfo>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// A notice in HTML as the depository writes it, with its kind in a META tag.
QByteArray htmlNotice(const char *kind)
{
    return Win1251(u"<html><head><meta name=\"QVT_DOCTYPE\" content=\"%1\">"
                   u"<title>Уведомление</title></head><body>Текст</body></html>"_s.arg(
                       QString::fromLatin1(kind)));
}

// The smallest text these tests use as a proper RTF. The dispatch table also has an upper-case
// signature, which is accepted, and a cut-off one, which is not.
const QByteArray kRtf = "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\f0 text\\par}";

} // namespace

class ImporterDispatchTest : public ImporterTest
{
protected:
    void SetUp() override
    {
        ImporterTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be tested here before
        // going on.
        if (IsSkipped())
            return;
        RegisterDocImporters(m_importers);
    }

    // The one-file package name in a folder of its own, as the run unpacks it.
    QString packageFile(const QString &name, const QByteArray &bytes) const
    {
        // Each file gets a numbered folder, in/1, in/2 and so on. Names can therefore repeat, as
        // WINF.XML does in the dispatch table, without one package overwriting another.
        return m_home.writeFile(u"in/%1/%2"_s.arg(++m_packages).arg(name), bytes);
    }
    QString dbfFile(const QString &name) const
    {
        // The empty file claims a path in a folder of its own; the writer then puts a one-row
        // table in its place.
        const QString path = packageFile(name, {});
        TDbfWriter writer(path, {{u"ORDER_NO"_s, 'C', 10, 0}});
        writer.Append();
        writer.SetValue(u"ORDER_NO"_s, u"1"_s);
        writer.Close();
        return path;
    }

    TDocImporters m_importers;
    // Mutable because the const helpers above advance it with each file they make.
    mutable int m_packages = 0;
};

// Which importer the registry picks, in its order; the near misses go to the catch-all.
TEST_P(ImporterDispatchTest, EachPackageGoesToItsImporter)
{
    struct Case
    {
        QString Path;
        // A pointer, because type_info objects cannot be copied; those that typeid yields live
        // until the program ends.
        const std::type_info *Importer;
        QString Letter = {}; // a letter's document type
    };
    const std::type_info &catchAll = typeid(TUnknDocImporter);
    const std::type_info &letter = typeid(TInfoLetterImporter);
    const QString notice = m_home.filePath(u"in/n0001.dbf"_s);
    WriteDbfNotice(notice, {{u"П-1"_s, u"DEP1"_s, u"R-1"_s, {}, {2026, 3, 2}, {2026, 3, 3}}});
    // Many rows come in pairs that differ in one point. C124.HTM with an error kind is a
    // confirmation while c123.html is not; g0001.dbf holds a real table while g0002.dbf holds
    // plain text; p0001.xml loses its importer once .txt is added. Mixed case in names, kinds and
    // signatures must not matter: "npti" still gives NPTI and {\RTF1 still counts as RTF.
    const Case cases[] = {
        {notice, &typeid(TOrderImporter)},
        {packageFile(u"update.xml"_s,
                     "<update><header><release_date>14.05.08</release_date></header></update>"),
         &typeid(TUpdateImporter)},
        {packageFile(u"c123.rtf"_s, kRtf), &typeid(TConfirmationImporter)},
        {packageFile(u"C124.HTM"_s, htmlNotice("NOTICE_RECEPT_ERROR")),
         &typeid(THTMConfirmationImporter)},
        {packageFile(u"c123.html"_s, htmlNotice("NOTICE_RECEPT")), &catchAll},
        {packageFile(u"i0001.htm"_s, htmlNotice("npti")), &letter, u"NPTI"_s},
        {packageFile(u"i0002.htm"_s, htmlNotice("LETTER")), &letter, u"INFOLET"_s},
        {packageFile(u"i0003.RTF"_s, kRtf), &letter, u"INFOLET"_s},
        {packageFile(u"i0004.html"_s, htmlNotice("NPTI")), &catchAll},
        {packageFile(u"r0001.rtf"_s, "{\\RTF1\\ansi text}"), &letter, u"OWNREQ"_s},
        {packageFile(u"r0002.zip"_s, "PK\x03\x04"), &catchAll},
        {packageFile(u"r0003.rtf"_s, "{\\rt"), &catchAll},
        {packageFile(u"scan.png"_s, "\x89PNG"), &letter, u"UVED"_s},
        {packageFile(u"scan.jp"_s, "\xFF\xD8"), &letter, u"UVED"_s},
        {packageFile(u"scan.tif"_s, "II*"), &catchAll},
        {packageFile(u"scan"_s, "II*"), &catchAll},
        {dbfFile(u"d0001.dbf"_s), &letter, u"OWNERNOT"_s},
        {packageFile(u"d0002.rtf"_s, kRtf), &letter, u"OWNERNOT"_s},
        {dbfFile(u"g0001.dbf"_s), &letter, u"PRRSTR"_s},
        {packageFile(u"g0002.dbf"_s, "not a table"), &catchAll},
        {packageFile(u"bad.xml"_s, "<information><line>x</line></information>"),
         &typeid(TBadOrderNoticeImporter)},
        {packageFile(u"WINF.XML"_s, "<docs_on_demand><DOC/></docs_on_demand>"),
         &typeid(TArchiveDocImporter)},
        {packageFile(u"WINF.XML"_s, "<COVERING_LETTER/>"), &typeid(TTranzitImporter)},
        {packageFile(u"request.xml"_s, "<Request><answer_dt/></Request>"),
         &typeid(TRequestImporter)},
        {packageFile(u"p0001.xml"_s, "<answer/>"), &typeid(TAsAdviceImporter)},
        {packageFile(u"p0001.xml.txt"_s, "<answer/>"), &catchAll},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QFileInfo(c.Path).fileName().toStdString());
        const TFileList files = package({c.Path});
        TDocImporter &importer = m_importers.FindImporter(files);
        // Applied to a reference, typeid gives the type of the actual importer. Wrapping one name
        // in std::string compares the text and not the pointers, and a mismatch prints both names.
        EXPECT_EQ(typeid(importer).name(), std::string(c.Importer->name()));
        // A dynamic_cast to a wrong reference type throws. The type test keeps a wrong pick,
        // already reported above, from ending the loop before the remaining cases run.
        if (!c.Letter.isEmpty() && typeid(importer) == letter) {
            EXPECT_EQ(dynamic_cast<TInfoLetterImporter &>(importer).DocType(), c.Letter);
        }
    }
}

// The letters become received documents of their type, numbered from their counters, each with
// its stored file; the file is kept in the importer's folder.
TEST_P(ImporterDispatchTest, LettersBecomeReceivedDocuments)
{
    struct Case
    {
        QString Path;
        QString DocType;
        QString Folder; // below the program folder; empty: the file stays
    };
    // With this setting empty, the g0001.dbf case expects its file to stay where it was received.
    SettingsStore()->SetStr(u"RPOrdersReestrDir"_s, {});
    const Case cases[] = {
        {packageFile(u"i0001.RTF"_s, kRtf), u"INFOLET"_s, u"Import/Информационные письма"_s},
        {packageFile(u"i0002.htm"_s, htmlNotice("NPTI")), u"NPTI"_s,
         u"Import/Информационные письма"_s},
        {packageFile(u"r0001.rtf"_s, kRtf), u"OWNREQ"_s, u"Import/Списки владельцев"_s},
        {packageFile(u"scan.png"_s, "\x89PNG"), u"UVED"_s, u"Import/Уведомления"_s},
        {packageFile(u"d0001.rtf"_s, kRtf), u"OWNERNOT"_s, u"Import/Списки владельцев"_s},
        {dbfFile(u"g0001.dbf"_s), u"PRRSTR"_s, QString()},
    };
    // Raised before each use, so the first package carries file id 502, the second 503 and so on.
    // The link check below can then tell the packages apart.
    qint64 fileId = 501;
    TReceiveContext context;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.DocType.toStdString());
        TFileList files = package({c.Path}, ++fileId);
        TDocImporter &importer = m_importers.FindImporter(files);
        // The importer belongs to the registry and takes its context through this pointer, so it
        // is set before Import is called.
        importer.Context = &context;
        importer.Import(files);
        const int docId = dynamic_cast<TInfoLetterImporter &>(importer).LastDocId();
        // Four columns are joined into one string so that a single comparison covers them; the
        // first case expects INFOLET|RCVD|WORK|N.
        EXPECT_EQ(value(u"select doc_type || '|' || doc_status || '|' || keep_status || '|' || "
                        u"doc_read from documents where doc_id = :d"_s,
                        {{u"d"_s, docId}})
                      .toString(),
                  c.DocType + u"|RCVD|WORK|N"_s);
        // The document is dated today at midnight, without the time of receipt.
        EXPECT_EQ(value(u"select doc_date from documents where doc_id = :d"_s, {{u"d"_s, docId}})
                      .toDateTime(),
                  QDateTime(QDate::currentDate(), QTime(0, 0)));
        EXPECT_FALSE(value(u"select doc_num from documents where doc_id = :d"_s,
                           {{u"d"_s, docId}})
                         .toString()
                         .isEmpty());
        // Here count() returns the selected file id and not a number of rows. The first letter
        // must be linked to file 502.
        EXPECT_EQ(count(u"select file_id from doc_file where doc_id = :d and relation_type = "
                        u"'DOC_BINARY'"_s,
                        {{u"d"_s, docId}}),
                  fileId);
        const QString name = QFileInfo(c.Path).fileName();
        // The file is gone from the receive folder exactly when the case names a target folder, so
        // this checks a move and not a copy.
        EXPECT_EQ(QFileInfo::exists(c.Path), c.Folder.isEmpty());
        if (!c.Folder.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(m_home.filePath(c.Folder + u'/' + name)));
        }
    }
    // An owner-list notice table is only kept.
    const QString table = dbfFile(u"d0002.dbf"_s);
    TFileList files = package({table});
    TDocImporter &importer = m_importers.FindImporter(files);
    // Taken before the import because the letters above have already added documents; only the
    // difference matters.
    const int documents = count(u"select count(*) from documents"_s);
    importer.Import(files);
    EXPECT_EQ(count(u"select count(*) from documents"_s), documents);
    EXPECT_TRUE(QFileInfo::exists(m_home.filePath(u"Import/Списки владельцев/d0002.dbf"_s)));
}

// Delivery confirmations are kept as files only; an error notice says so in the log.
TEST_P(ImporterDispatchTest, ConfirmationsAreKeptAsFilesOnly)
{
    TReceiveContext context;
    // The second file has an upper-case first letter and a lower-case kind, and must still be
    // recognised as an error notice.
    for (const QString &path : {packageFile(u"c0001.rtf"_s, kRtf),
                                packageFile(u"C0002.htm"_s, htmlNotice("notice_recept_error"))}) {
        TFileList files = package({path});
        TDocImporter &importer = m_importers.FindImporter(files);
        importer.Context = &context;
        importer.Import(files);
        EXPECT_TRUE(QFileInfo::exists(m_home.filePath(u"Import/Уведомления о доставке/"_s +
                                                      QFileInfo(path).fileName())));
    }
    EXPECT_EQ(count(u"select count(*) from documents"_s), 0);
    // The filter keeps the lines with the error mark. Comparing the whole list proves that there
    // is exactly one, so the plain RTF confirmation added none.
    EXPECT_EQ(context.LogLines().filter(u"[Ошибка] "_s),
              QStringList({u"[Ошибка] Уведомление об ошибке при обработке пакетов электронных "
                           u"документов"_s}));
}

TEST_P(ImporterDispatchTest, UnreadableRequestTestRaises)
{
    // The importer is built directly, without the registry. The file r0404.rtf is never created,
    // and the call must raise an error instead of answering that the package is not its own.
    TInfoLetterImporter importer(TInfoLetterKind::OwnerListRequest);
    EXPECT_THROW(importer.CanImport(package({m_home.filePath(u"in/r0404.rtf"_s)})), EFileError);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ImporterDispatchTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
