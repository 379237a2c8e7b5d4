/*
 * Runs the update importer and the archive document importer on small packages written to a
 * temporary program folder, with SQLite and with PostgreSQL. In the update tests a file is
 * registered, checked with CanImport, logged by Import as pending and only then applied by id, so
 * arrival and application can be checked apart. The archive tests replace the document loader and
 * look at the folder, the log lines and the documents table afterwards. Update rows, directory
 * rows and the receive context's log are the state these steps share, which is why CanImport comes
 * before Import and receive before ApplyDictionaryUpdate.
 */
#include "importer_test_env.h"

#include <exchange/importers/archive_doc_importer.h>
#include <exchange/importers/update_importer.h>

#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <xml/dictionary/dictionary_apply.h>
#include <xml/dictionary/updater_error.h>
#include <xml/document_loader.h>
#include <tests/support/build_paths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Gives the importer tests a temporary folder, a receive context and a one-call way to log an
// update. The database kind is the test parameter, so one test body runs once per kind.
class UpdateArchiveImporterTest : public ImporterTest
{
protected:
    // A skip raised in the base SetUp only leaves that function, so it has to be asked for again
    // here; without the early return the lines below would go on working with a setup that was
    // given up.
    void SetUp() override
    {
        ImporterTest::SetUp();
        if (IsSkipped())
            return;
        // The setting only stores the path, so the folder is created separately. Keeping it below
        // the home folder keeps temporary files inside the test's own tree.
        SettingsStore()->SetStr(u"TempDir"_s, m_home.filePath(u"Tmp"_s));
        QDir().mkpath(m_home.filePath(u"Tmp"_s));
    }

    // The update received as the receive run hands it over and logged pending; its id.
    int receive(const QByteArray &bytes)
    {
        // The order matters: the file is written and registered first, because both the imp_files
        // row and the package need its file id. The importer then takes the package and leaves a
        // row in s_update_log, whose id is returned for ApplyDictionaryUpdate.
        const QString path = receivedFile(u"update.xml"_s, bytes);
        const qint64 fileId = AddToFiles(path, u"XML"_s, false, true);
        // The id is fixed at 2001 so that a test can expect it in the log row. A test that
        // receives twice has to clear imp_files in between, as forgetUpdates does.
        ExecSQLFmt(u"insert into imp_files (imp_file_id, file_id) values (2001, :f)"_s,
                   {{u"f"_s, fileId}});
        TFileList files = package({path}, fileId);
        TUpdateImporter importer;
        EXPECT_TRUE(importer.CanImport(files));
        // The context is set before Import because the messages of the run are collected there and
        // tests read them back through LogLines.
        importer.Context = &m_context;
        importer.Import(files);
        // The highest id is the row just logged as long as ids grow; tests that need a single row
        // query s_update_log without a condition.
        return count(u"select max(update_id) from s_update_log"_s);
    }

    ScopedScriptedMessages m_messages;
    // Outlives the importer inside receive, so its log lines can still be read after the import
    // has returned.
    TReceiveContext m_context;
};

// A received update is logged pending with its release date and then applied by the directory
// update step from its stored file.
TEST_P(UpdateArchiveImporterTest, ReceivedDirectoryUpdateIsLoggedAndThenApplied)
{
    // This file carries the release date both in the header and below the root, and its qvt_code 7
    // is the key by which the applied row is looked up at the end.
    const int updateId = receive(
        Win1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><update>"
                u"<header><release_date>14.05.08</release_date></header>"
                u"<release_date>14.05.08</release_date><data_update><t>"
                u"<table_name>partad_dicts</table_name><field_defs>"
                u"<field iskey=\"Y\">partad_dict_id</field><field iskey=\"Y\">qvt_code</field>"
                u"<field>display_value</field></field_defs><table_record>"
                u"<field_value>BASE</field_value><field_value>7</field_value>"
                u"<field_value>семь</field_value></table_record></t></data_update></update>"_s));

    // Joining the columns checks them in one comparison: update 1, user 1, file 2001, not applied.
    // A null in one of them would make the whole SQL expression null and fail the test.
    EXPECT_EQ(value(u"select update_number || '|' || user_id || '|' || imp_file_id || '|' || "
                    u"applied from s_update_log"_s)
                  .toString(),
              u"1|1|2001|N"_s);
    // The date is read day first and the two-digit year as 2008; with no time in the text the
    // result is midnight.
    EXPECT_EQ(value(u"select release_date from s_update_log"_s).toDateTime(),
              QDateTime(QDate(2008, 5, 14), QTime(0, 0)));
    EXPECT_FALSE(value(u"select create_date from s_update_log"_s).isNull());
    // The flag reads as true but is not saved, so the import sets it for the running program
    // without writing it to the stored settings.
    EXPECT_TRUE(SettingsStore()->GetBool(u"RECEIVE_DICT_UPDATER"_s));
    EXPECT_FALSE(SettingsStore()->IsSaved(u"RECEIVE_DICT_UPDATER"_s));

    ApplyDictionaryUpdate(updateId, nullptr);
    EXPECT_EQ(value(u"select applied from s_update_log"_s).toString(), u"Y"_s);
    EXPECT_EQ(value(u"select display_value from partad_dicts where qvt_code = '7'"_s).toString(),
              u"семь"_s);
}

// A directory update as the depository writes it, from the test data.
static QByteArray updateFixture(const char *name)
{
    // A file that cannot be opened yields empty bytes and no failure at this point, so a wrong
    // name shows up only in what the caller does with them.
    QFile file(SourcePath(u"exchange/tests/data/update/") +
               QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A security's type named in words by the depository is kept whole when the update is applied,
// on either database; nothing of it is named as too long when it arrives.
TEST_P(UpdateArchiveImporterTest, ASecurityTypeInWordsIsKeptWhole)
{
    const int updateId = receive(updateFixture("security_texts.xml"));
    // Filtering by the message prefix ignores other lines of the run. The check stands before the
    // update is applied because width warnings belong to its arrival.
    EXPECT_EQ(m_context.LogLines().filter(u"Обновление справочников: "_s), QStringList());

    ApplyDictionaryUpdate(updateId, nullptr);
    EXPECT_EQ(value(u"select applied from s_update_log"_s).toString(), u"Y"_s);
    EXPECT_EQ(value(u"select security_type || '|' || financial_instrument_type from securities "
                    u"where security_c = 'RU0001'"_s)
                  .toString(),
              u"Облигация корпоративная|BOND"_s);
}

// A text of a received update wider than its column is named in the run's log, with its
// directory, column, record and the whole text, when the update arrives.
TEST_P(UpdateArchiveImporterTest, ATextWiderThanItsColumnIsNamedWhenTheUpdateArrives)
{
    // The id is not needed, since nothing is applied here. Comparing the whole list also proves
    // that no second field is reported. The width counts characters, not bytes: 5 letters, a
    // hyphen and 12 letters make 18, whereas UTF-8 would take 35 bytes.
    receive(updateFixture("security_overlong.xml"));
    EXPECT_EQ(m_context.LogLines().filter(u"Обновление справочников: "_s),
              QStringList{u"[Предупреждение] Обновление справочников: значение поля "
                          u"securities.financial_instrument_type записи «RU0002» (18 симв.) "
                          u"длиннее колонки (12 симв.): «АКЦИЯ-ОБЫКНОВЕННАЯ»"_s});
}

// How a directory update file is laid out: the dictionary's own layout (release_date a child
// of the root, table_name and field_defs children of the table element) or the depository's
// (release_date inside header, table_name and field_defs inside table_header).
enum class UpdateLayout { DateBelowRoot, HeaderAndTableHeader };

// One directory of an update: the table, its columns ("*" marks a key) and its records.
struct UpdateDirectory
{
    QString table;
    // Written as the comments attribute of the table_name element.
    QString comments;
    QStringList fields;
    // The values of a record stand in the order of fields, because the file ties a value to its
    // column by position alone.
    QList<QStringList> records;
};

// Builds the same content in either layout, so a difference in the result can come only from the
// layout. Texts are inserted without XML escaping, so names and values passed in must not contain
// markup characters such as & or <.
static QByteArray directoryUpdate(UpdateLayout layout, const QList<UpdateDirectory> &directories)
{
    const bool header = layout == UpdateLayout::HeaderAndTableHeader;
    const QString date = u"<release_date>01.02.2024 10:00:00</release_date>"_s;
    QString xml = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><update>"_s +
                  (header ? u"<header>"_s + date + u"</header>"_s : date) + u"<data_update>"_s;
    for (const UpdateDirectory &directory : directories) {
        // The table name and column list are built once and then either wrapped in table_header or
        // placed directly in the table element.
        QString defs = u"<table_name comments=\""_s + directory.comments + u"\">"_s +
                       directory.table + u"</table_name><field_defs>"_s;
        // The star is turned into an attribute and cut from the name: "*person_code" becomes a
        // field element with iskey Y and the text person_code, while "short_name" gets no
        // attribute.
        for (const QString &field : directory.fields)
            defs += (field.startsWith(u'*') ? u"<field iskey=\"Y\">"_s + field.mid(1)
                                            : u"<field>"_s + field) +
                    u"</field>"_s;
        defs += u"</field_defs>"_s;
        xml += u"<table_update>"_s +
               (header ? u"<table_header>"_s + defs + u"</table_header>"_s : defs);
        for (const QStringList &record : directory.records) {
            xml += u"<table_record>"_s;
            for (const QString &value : record)
                xml += u"<field_value>"_s + value + u"</field_value>"_s;
            xml += u"</table_record>"_s;
        }
        xml += u"</table_update>"_s;
    }
    // The bytes must be in the encoding that the XML declaration names, or the Cyrillic texts
    // would be misread.
    return Win1251(xml + u"</data_update></update>"_s);
}

// The directories a new installation receives first.
static QList<UpdateDirectory> initialDirectories()
{
    // No dc column is sent for persons or securities, yet kInitialDirectoryRows expects QVT there,
    // so that value does not come from the file.
    return {
        {u"persons"_s,
         u"Депоненты"_s,
         {u"*person_code"_s, u"short_name"_s, u"is_deponent"_s},
         {{u"QVT000000000"_s, u"Депозитарий"_s, u"N"_s},
          {u"D00000000001"_s, u"Депонент один"_s, u"Y"_s}}},
        {u"accounts"_s,
         u"Счета"_s,
         {u"*person_code"_s, u"*account_code"_s, u"account_type"_s},
         {{u"D00000000001"_s, u"A0001"_s, u"S"_s}}},
        {u"sections"_s,
         u"Разделы"_s,
         {u"*person_code"_s, u"*account_code"_s, u"*section_code"_s, u"section_type"_s},
         {{u"D00000000001"_s, u"A0001"_s, u"00000000000000001"_s, u"01"_s}}},
        {u"bases"_s, u"Основания"_s, {u"*base"_s}, {{u"Договор купли-продажи"_s}}},
        {u"issuers"_s,
         u"Эмитенты"_s,
         {u"*person_code"_s, u"short_name"_s},
         {{u"E00000000001"_s, u"Эмитент"_s}}},
        {u"securities"_s,
         u"Ценные бумаги"_s,
         {u"*security_c"_s, u"short_name"_s, u"issuer_code"_s},
         {{u"SEC001"_s, u"Акция обыкновенная"_s, u"E00000000001"_s}}},
    };
}

// What the directories of initialDirectories hold, one line per table.
static const QStringList kInitialDirectoryRows = {
    u"persons|D00000000001 Депонент один Y QVT; QVT000000000 Депозитарий N QVT"_s,
    u"accounts|D00000000001 A0001 S"_s,
    u"sections|D00000000001 A0001 00000000000000001 01"_s,
    u"bases|Договор купли-продажи"_s,
    u"issuers|E00000000001 Эмитент"_s,
    u"securities|SEC001 Акция обыкновенная E00000000001 QVT"_s,
};

// Adds a readable dump of six directories and a way to empty them. It has its own instantiation
// because parameterized tests of a base fixture are not run for a derived one.
class DirectoryUpdateRoadTest : public UpdateArchiveImporterTest
{
protected:
    // The rows of the directories initialDirectories writes, as kInitialDirectoryRows shows
    // them.
    QStringList directoryRows() const
    {
        // The second text is what follows the word select. The order by clauses make the dump
        // independent of the order in which a database returns rows.
        const QList<QPair<QString, QString>> tables = {
            {u"persons"_s, u"person_code || ' ' || short_name || ' ' || is_deponent || ' ' || "
                           u"dc from persons order by person_code"_s},
            {u"accounts"_s, u"person_code || ' ' || account_code || ' ' || account_type "
                            u"from accounts order by account_code"_s},
            {u"sections"_s, u"person_code || ' ' || account_code || ' ' || section_code || ' ' "
                            u"|| section_type from sections order by section_code"_s},
            {u"bases"_s, u"base from bases order by base"_s},
            {u"issuers"_s, u"person_code || ' ' || short_name from issuers order by "
                           u"person_code"_s},
            {u"securities"_s, u"security_c || ' ' || short_name || ' ' || issuer_code || ' ' "
                              u"|| dc from securities order by security_c"_s},
        };
        QStringList rows;
        for (const auto &[table, select] : tables) {
            QSqlQuery query(m_db->db());
            // A failed query is reported with the database's own text and then yields a line
            // without rows, so the remaining tables are still shown.
            EXPECT_TRUE(query.exec(u"select "_s + select))
                << query.lastError().text().toStdString();
            QStringList lines;
            while (query.next())
                lines.append(query.value(0).toString());
            // Two persons give "persons|first; second"; an empty table gives "persons|", which is
            // how a test recognises that nothing was written.
            rows.append(table + u'|' + lines.join(u"; "_s));
        }
        return rows;
    }

    // Removes earlier updates along with the directory rows. Without it a second pass could
    // succeed on rows left by the first, and unconditional queries on s_update_log would meet more
    // than one row.
    void forgetUpdates() const
    {
        for (const QString &table :
             {u"imp_files"_s, u"s_update_log"_s, u"s_update_dtl"_s, u"persons"_s, u"accounts"_s,
              u"sections"_s, u"bases"_s, u"issuers"_s, u"securities"_s})
            ExecSQL(u"delete from "_s + table);
    }
};

// The depository's first update reaches the directories whichever layout it is written in:
// the importer takes it, the updater applies every directory of it.
TEST_P(DirectoryUpdateRoadTest, EitherLayoutIsTakenAndApplied)
{
    const struct
    {
        const char *what;
        UpdateLayout layout;
    } cases[] = {
        {"date below the root", UpdateLayout::DateBelowRoot},
        {"header and table header", UpdateLayout::HeaderAndTableHeader},
    };
    for (const auto &c : cases) {
        // Adds the layout's name to failures inside the loop, which would otherwise look alike for
        // both passes.
        SCOPED_TRACE(c.what);
        forgetUpdates();
        const int updateId = receive(directoryUpdate(c.layout, initialDirectories()));
        // Stops here if no update was logged, since the checks below would only repeat that
        // failure.
        ASSERT_GT(updateId, 0);
        EXPECT_EQ(value(u"select release_date from s_update_log"_s).toDateTime(),
                  QDateTime(QDate(2024, 2, 1), QTime(10, 0)));
        ApplyDictionaryUpdate(updateId, nullptr);
        // An empty error text and a null one both have to read as "Y|"; without coalesce a null
        // would blank out the applied mark as well.
        EXPECT_EQ(value(u"select applied || '|' || coalesce(error_str, '') from s_update_log"_s)
                      .toString(),
                  u"Y|"_s);
        EXPECT_EQ(directoryRows(), kInitialDirectoryRows);
        // Six is the number of directories in the file.
        EXPECT_EQ(count(u"select count(*) from s_update_dtl"_s), 6);
    }
}

// An update that names a table other than a directory is refused whole: the directories before
// it in the same file stay as they were, the users too, and the log row says why.
TEST_P(DirectoryUpdateRoadTest, AnUpdateTouchingUsersIsRefusedWhole)
{
    forgetUpdates();
    // User 77 would raise the count if it were added, and min(user_code) gives a second look at
    // the codes themselves.
    const QString usersBefore =
        value(u"select count(*) || '|' || min(user_code) from s_users"_s).toString();
    // The forbidden table comes last, after six acceptable directories, so the test can tell a
    // refusal of the whole file from one that stops halfway and keeps what came before.
    QList<UpdateDirectory> directories = initialDirectories();
    directories.append({u"s_users"_s,
                        u"Пользователи"_s,
                        {u"*user_id"_s, u"user_code"_s},
                        {{u"1"_s, u"intruder"_s}, {u"77"_s, u"intruder"_s}}});
    const int updateId = receive(directoryUpdate(UpdateLayout::HeaderAndTableHeader, directories));
    // The refusal reaches the caller as an exception, yet the mark E and the error text must still
    // be found in the log row afterwards. They therefore have to survive while the directory
    // changes do not.
    EXPECT_THROW(ApplyDictionaryUpdate(updateId, nullptr), EUpdaterError);

    EXPECT_EQ(value(u"select applied from s_update_log"_s).toString(), u"E"_s);
    EXPECT_TRUE(value(u"select error_str from s_update_log"_s).toString().contains(u"s_users"_s));
    EXPECT_EQ(value(u"select count(*) || '|' || min(user_code) from s_users"_s).toString(),
              usersBefore);
    const QStringList empty = {u"persons|"_s, u"accounts|"_s, u"sections|"_s,
                               u"bases|"_s,   u"issuers|"_s,  u"securities|"_s};
    EXPECT_EQ(directoryRows(), empty);
    EXPECT_EQ(count(u"select count(*) from s_update_dtl"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DirectoryUpdateRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// The release date is already demanded by CanImport. An upper-case UPDATE root is recognised like
// the lower-case one, so its missing date raises, while the root "updates" is simply another kind
// of document and gives false.
TEST_P(UpdateArchiveImporterTest, UpdateWithoutReleaseDateRaises)
{
    TUpdateImporter importer;
    EXPECT_THROW(importer.CanImport(package({receivedFile(u"u.xml"_s, "<UPDATE/>")})),
                 EXMLMustGetValue);
    EXPECT_FALSE(importer.CanImport(package({receivedFile(u"v.xml"_s, "<updates/>")})));
}

// An archive delivery: every described file saved into one dated folder, the parameter file
// loaded as a document through the template loader.
TEST_P(UpdateArchiveImporterTest, ArchiveDeliveryLandsInOneDatedFolder)
{
    // The three rows tie template TRZT_PARAMS, also the root element of prm.xml below, to order
    // type 77, whose name is the title expected in the log.
    ExecSQL(u"insert into xml_templates (xml_template_id, xml_template_name) values (5, "
            u"'TRZT_PARAMS')"_s);
    ExecSQL(u"insert into order_codes (order_type_id, order_name) values ('77', "
            u"'Параметры сделки')"_s);
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, xml_template_id) "
            u"values (9, '77', 5)"_s);
    QStringList loaded;
    // The substitute notes the bare file name with + or - for the duplicate check, then inserts a
    // document numbered T-5 and dated 9 March 2026. The log is later expected to repeat that
    // number and date.
    const TDocumentLoader previous =
        SetDocumentLoader([&loaded](const QString &fileName, bool checkDuplicates) {
            loaded << QFileInfo(fileName).fileName() + (checkDuplicates ? u"+"_s : u"-"_s);
            return InsertDocument(TDocType::dtTranzit, u"T-5"_s, TDocStatus::dsReceived,
                                  QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
        });
    // The letter writes PRM.xml while the received file is prm.xml, so described names have to be
    // matched without regard to case.
    const QString letter = receivedFile(
        u"WINF.XML"_s,
        "<?xml version=\"1.0\"?><DOCS_ON_DEMAND>"
        "<DOC><FILE_NAME>agr.doc</FILE_NAME><DOC_TYPE>TRZT_WRD</DOC_TYPE></DOC>"
        "<DOC><FILE_NAME>PRM.xml</FILE_NAME><DOC_TYPE>TRZT_PRM</DOC_TYPE></DOC>"
        "<DOC><FILE_NAME>note.pdf</FILE_NAME><DOC_TYPE>OTHER</DOC_TYPE></DOC>"
        "</DOCS_ON_DEMAND>");
    const QString agreement = receivedFile(u"agr.doc"_s, "{\\rtf1 agreement}");
    // Mentioned neither in the letter nor in the package list; it shares only its base name with
    // agr.doc, and that is enough for it to be saved too.
    receivedFile(u"agr.SGN"_s, "signature");
    const QString parameters = receivedFile(u"prm.xml"_s, "<TRZT_PARAMS/>");
    const QString note = receivedFile(u"note.pdf"_s, "%PDF");
    TFileList files = package({agreement, letter, note, parameters});
    TArchiveDocImporter importer;
    ASSERT_TRUE(importer.CanImport(files));
    importer.Context = &m_context;
    importer.Import(files);
    // Puts the earlier loader back, because the substitute refers to a list that exists only in
    // this test.
    SetDocumentLoader(previous);

    const QString root = m_home.filePath(u"Import/Архивные документы"_s);
    const QStringList deliveries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Must hold before first() is used below, which needs a non-empty list.
    ASSERT_EQ(deliveries.size(), 1);
    // The name is date and time to the second, such as 2026.03.09_14-05-30; the pattern is checked
    // because the actual moment is not known.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}\\.\\d{2}\\.\\d{2}_\\d{2}-\\d{2}-\\d{2}$"_s)
                    .match(deliveries.first())
                    .hasMatch());
    const QString folder = root + u'/' + deliveries.first();
    QStringList saved = QDir(folder).entryList(QDir::Files);
    saved.sort();
    // agr.doc is saved as agr.RTF and prm.xml as prm.XML, while note.pdf keeps its name. The
    // letter itself is not copied.
    EXPECT_EQ(saved, QStringList({u"agr.RTF"_s, u"agr.SGN"_s, u"note.pdf"_s, u"prm.XML"_s}));
    // Only the parameter file is loaded, once, with the duplicate check on. The upper-case
    // extension shows that the loader was given the saved copy and not the received file.
    EXPECT_EQ(loaded, QStringList({u"prm.XML+"_s}));
    EXPECT_TRUE(m_context.LogLines().contains(
        u"- Документ \"Параметры сделки\" сохранен в файл \"%1/prm.XML\" "_s.arg(folder)));
    EXPECT_TRUE(m_context.LogLines().contains(
        u"  и загружен в ПО \"Тивер\" под номером \"T-5\", датой 09.03.2026 "_s));
    // A type without an order name appears in the log under its code from the letter.
    EXPECT_TRUE(m_context.LogLines().contains(
        u"- Документ \"OTHER\" сохранен в файл \"%1/note.pdf\" "_s.arg(folder)));
}

// A letter naming a file outside the package (a path included) stops before anything is saved.
TEST_P(UpdateArchiveImporterTest, ArchiveDeliveryNamingAnUnknownFileWritesNothing)
{
    // The file really exists, so the refusal cannot be explained by a missing file; what counts is
    // that the package does not hold it.
    const QString outside = m_home.writeFile(u"secret.xml"_s, "<TRZT_PARAMS/>");
    // The first entry is valid and the second is not, so the test would notice an importer that
    // saved agr.doc before looking up the next name.
    const QString letter = receivedFile(
        u"winf.xml"_s,
        "<docs_on_demand>"
        "<DOC><FILE_NAME>agr.doc</FILE_NAME><DOC_TYPE>TRZT_WRD</DOC_TYPE></DOC>"
        "<DOC><FILE_NAME>../secret.xml</FILE_NAME><DOC_TYPE>TRZT_PRM</DOC_TYPE></DOC>"
        "</docs_on_demand>");
    const QString agreement = receivedFile(u"agr.doc"_s, "{\\rtf1 agreement}");
    TFileList files = package({letter, agreement});
    TArchiveDocImporter importer;
    ASSERT_TRUE(importer.CanImport(files));
    try {
        importer.Import(files);
        FAIL() << "imported";
    } catch (const Exception &error) {
        // The exact text shows that the name is reported as the letter gives it, path included.
        EXPECT_EQ(error.Message(),
                  u"GetFileNameByName: В пакете не найден описанный файл \"../secret.xml\""_s);
    }
    EXPECT_TRUE(QFileInfo::exists(agreement));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Even the parent folder of deliveries is absent, so the import stopped before preparing a
    // place to save to.
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath(u"Import/Архивные документы"_s)));
    EXPECT_EQ(count(u"select count(*) from documents"_s), 0);
}

// Runs the tests declared on this fixture once per database kind, with the kind in the test's
// name.
INSTANTIATE_TEST_SUITE_P(BothKinds, UpdateArchiveImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
