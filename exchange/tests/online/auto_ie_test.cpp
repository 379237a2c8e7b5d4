// The automatic export/import through the back-office's folders: the semaphore against a
// back-office script holding flock(2) on it, the folder check, the covering letters of the
// outbox, the outbox run's rejected and accepted folders, the loaded transit documents and the
// receipts written below SENT, on both databases.

#include <exchange/dictionary/auto_ie_exception.h>
#include <exchange/exchange_registration.h>
#include <exchange/online/auto_export.h>
#include <exchange/online/auto_ie_docs.h>
#include <exchange/online/auto_ie_engine.h>
#include <exchange/online/auto_import.h>

#include <crypto/tests/crypto_workstation_fixture.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <tests/support/peer_tools.h>

#include "back_office.h"
#include <tests/support/test_databases.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Makes the missing parent folders and replaces a file that already exists, which lets the case
// tables reuse one path. A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(body);
}

// Gives empty bytes when the file cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A case's text with the folder in place of "%1", when it has one.
QString withFolder(const QString &text, const QString &folder)
{
    // QString::arg prints a warning when the text has no place marker, so such a text is returned
    // as it is.
    return text.contains(u"%1"_s) ? text.arg(folder) : text;
}

TEST(AutoIESemaphore, HeldByTheBackOfficeOrAnotherRunRefusesAfterThreeTries)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Semaphore.lck"_s);
    std::vector<std::chrono::milliseconds> waits;
    TAutoIEEngine engine;
    // The wait between tries is replaced by one that only notes the requested time, so the test
    // does not sleep.
    engine.SetRetryWait([&waits](std::chrono::milliseconds longest) { waits.push_back(longest); });

    // No name: nothing to hold, every run may work.
    EXPECT_TRUE(engine.LockSemaphore());
    // Success and holding are two things: without a file name the lock call succeeds, yet nothing
    // is held.
    EXPECT_FALSE(engine.SemaphoreHeld());
    EXPECT_TRUE(waits.empty());

    // A missing file is made and held.
    engine.SetSemaphoreFileName(file);
    EXPECT_TRUE(engine.LockSemaphore());
    EXPECT_TRUE(engine.SemaphoreHeld());
    EXPECT_TRUE(QFileInfo::exists(file));

    // Another run of this program waits twice and gives up.
    TAutoIEEngine other;
    // Both engines note into the same list. It is still empty here, because the first engine got
    // its lock at the first try, so the entries checked below come from this one.
    other.SetRetryWait([&waits](std::chrono::milliseconds longest) { waits.push_back(longest); });
    other.SetSemaphoreFileName(file);
    EXPECT_FALSE(other.LockSemaphore());
    // Waiting happens only between tries: three tries make two waits, the first of 5000 ms.
    ASSERT_EQ(waits.size(), 2U);
    EXPECT_EQ(waits[0], std::chrono::milliseconds(5000));
    // Once the holder lets go, the other run can take the same file.
    engine.UnlockSemaphore();
    EXPECT_TRUE(other.LockSemaphore());
    other.UnlockSemaphore();

    // The back-office's flock keeps the workstation out until it lets go.
    waits.clear();
    {
        // The inner block ends the back-office's lock object before the reverse direction is
        // checked below.
        TBackOfficeLock backOffice(file);
        EXPECT_FALSE(engine.LockSemaphore());
        EXPECT_EQ(waits.size(), 2U);
        backOffice.Release();
        // Release has to take effect at once, since the engine is expected to get the lock
        // straight away.
        EXPECT_TRUE(engine.LockSemaphore());
    }
    // ... and the workstation's lock keeps the back-office out.
    EXPECT_TRUE(TBackOfficeLock::Held(file));
    engine.UnlockSemaphore();

    // A semaphore in a folder that does not exist cannot be taken.
    waits.clear();
    engine.SetSemaphoreFileName(dir.filePath(u"missing/Semaphore.lck"_s));
    EXPECT_FALSE(engine.LockSemaphore());
    // A path that cannot be opened is treated like a busy semaphore: the same two waits, then a
    // refusal and no exception.
    EXPECT_EQ(waits.size(), 2U);
}

TEST(AutoIEFolders, CheckFoldersMakesBothOrNamesTheOneThatFailed)
{
    QTemporaryDir dir;
    // A plain file stands where a parent folder would be needed, so creating a folder below it
    // fails whatever rights the user has.
    writeFile(dir.filePath(u"file"_s), "x");
    struct TCase
    {
        const char16_t *Sent;
        const char16_t *Errors;
        const char16_t *Error; // empty: both made
    };
    // Both folder paths are relative to the temporary folder, whose path takes the place of %1 in
    // the expected text.
    const TCase cases[] = {
        {u"R/SENT", u"R/ERRORS", u""},
        {u"file/SENT", u"R/ERRORS", u"Не удалось создать папку для обработанных документов\r«%1/file/SENT/»"},
        {u"R/SENT", u"file/ERRORS",
         u"Не удалось создать папку для ошибочных входящих документов\r«%1/file/ERRORS/»"},
    };
    for (const TCase &c : cases) {
        TAutoIEEngine engine;
        engine.SetSentFolder(dir.filePath(QString::fromUtf16(c.Sent)));
        // The errors folder is passed with two slashes at its end and the sent folder with none.
        // The engine brings both to exactly one, as the line below and the slash inside the error
        // texts show.
        engine.SetErrorsFolder(dir.filePath(QString::fromUtf16(c.Errors)) + u"//"_s);
        EXPECT_TRUE(engine.ErrorsFolder().endsWith(u"ERRORS/"_s));
        // Stays empty when nothing is thrown, so a single comparison covers success and failure.
        QString error;
        try {
            engine.CheckFolders();
        } catch (const AutoIEException &e) {
            error = e.Message();
        }
        EXPECT_EQ(error, withFolder(QString::fromUtf16(c.Error), dir.path()))
            << QString::fromUtf16(c.Sent).toStdString();
        if (error.isEmpty()) {
            EXPECT_TRUE(QFileInfo(engine.SentFolder()).isDir() &&
                        QFileInfo(engine.ErrorsFolder()).isDir());
        }
    }
}

// A covering letter of the back-office: recipient and DOC blocks as given.
QByteArray letter(const QByteArray &recipient, const QByteArray &docs,
                  const QByteArray &depositary = {})
{
    // The parts are joined without escaping or checking, which lets the cases pass in empty or
    // incomplete blocks.
    return "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<COVERING_LETTER>" + recipient +
           docs + depositary + "</COVERING_LETTER>";
}

// The attributes follow directly after the tag name, so they must start with a space, as in "
// ENCRYPTED=\"YES\"".
QByteArray doc(const QByteArray &type, const QByteArray &file, const QByteArray &attrs = {})
{
    return "<DOC" + attrs + "><DOC_TYPE>" + type + "</DOC_TYPE><ORIGINAL_FILE_NAME>" + file +
           "</ORIGINAL_FILE_NAME></DOC>";
}

// Names the participant DEP000000002 from the fixture, for cases where the recipient itself is not
// in question.
const QByteArray kToPeer =
    "<RECIPIENT><CONTRAGENT><CONTRAGENT_CODE>DEP000000002</CONTRAGENT_CODE></CONTRAGENT></RECIPIENT>";

// Provides four participants, two accounts and an outbox folder with three files, the data against
// which the letters are resolved.
class AutoIELetterTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base does not end this function, and without a database the inserts below
        // could not run.
        if (IsSkipped())
            return;
        // The last participant is excluded from group sending and must therefore be absent when a
        // letter goes to everyone.
        exec(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
             "exclude_group_send) values ('DEP000000002', 'Второй', 2, 'N'), "
             "('DEP000000003', 'Третий', 3, 'N'), ('DEP000000004', 'Четвертый', 4, 'N'), "
             "('DEP000000005', 'Исключенный', 5, 'Y')"_s);
        // ACC-1 belongs to participant 3 under registry R1, and ACC-2 to participant 4 with no
        // registry. A letter can thus find an account with a registry code or without one.
        exec(u"insert into tranzit_contragent_accounts (account_id, tranzit_contragent_id, "
             "account_code, reestr_code) values (1, 3, 'ACC-1', 'R1'), (2, 4, 'ACC-2', null)"_s);
        // The letters name these files without a path, and each name is looked up in the letter's
        // own folder.
        m_folder = m_dir.filePath(u"OUTBOX/doc1"_s);
        for (const char *name : {"a.xml", "b.pdf", "c.txt"})
            writeFile(m_folder + u'/' + QString::fromLatin1(name), "body");
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_P(AutoIELetterTest, ReadsTheRecipientsAndFilesOrRefusesWithTheReason)
{
    // Lies two levels above the letter's folder, so "../../canary.txt" and the absolute path both
    // point to a file that really exists. Their refusal must come from the path leading out of the
    // folder, not from a missing file.
    const QString canary = m_dir.filePath(u"canary.txt"_s);
    writeFile(canary, "outside");
    struct TCase
    {
        const char *What;
        QByteArray Letter;
        QString Refusal;          // the reason after the common prefix; empty: accepted
        QStringList Recipients;   // one item per recipient
        // The number of files expected in each item, not the sum over all recipients.
        int Files = 0;
        QString Depositary;
        bool Encrypted = false;
    };
    // The cases with three files differ by document type: "ORD10" is a typed document and may hold
    // only one file, while "trzt" is plain transit and may hold several. The small letters show
    // that the type is compared without regard to case. The apostrophe in "DEPO'1" has to come
    // through unchanged.
    const TCase cases[] = {
        {"not XML", "<COVERING_LETTER><DOC>", u"Ошибка разбора xml-описания документа"_s},
        {"another root", "<LETTER/>", u"Корневым элементом должен быть <COVERING_LETTER>"_s},
        {"empty code",
         letter("<RECIPIENT><CONTRAGENT><CONTRAGENT_CODE/></CONTRAGENT></RECIPIENT>",
                doc("TRZT", "a.xml")),
         u"Не заполнен код получателя документа - тэг "
         "COVERING_LETTER/RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s},
        {"no recipient", letter("<RECIPIENT/>", doc("TRZT", "a.xml")),
         u"Отсутствует код получателя документа - тэг "
         "COVERING_LETTER/RECIPIENT/CONTRAGENT/CONTRAGENT_CODE или лицевой счет - тег "
         "RECIPIENT/ACCOUNT/ACCOUNT_CODE"_s},
        {"empty account",
         letter("<RECIPIENT><ACCOUNT><ACCOUNT_CODE/></ACCOUNT></RECIPIENT>", doc("TRZT", "a.xml")),
         u"Не заполнен лицевой счет получателя документа - тэг "
         "COVERING_LETTER/RECIPIENT/ACCOUNT/ACCOUNT_CODE"_s},
        {"account with registry",
         letter("<RECIPIENT><ACCOUNT><ACCOUNT_CODE>ACC-1</ACCOUNT_CODE><REESTR_CODE>R1</REESTR_CODE>"
                "</ACCOUNT></RECIPIENT>",
                doc("TRZT", "a.xml")),
         {}, {u"DEP000000003"_s}, 1},
        {"account without registry",
         letter("<RECIPIENT><ACCOUNT><ACCOUNT_CODE>ACC-2</ACCOUNT_CODE></ACCOUNT></RECIPIENT>",
                doc("TRZT", "a.xml")),
         {}, {u"DEP000000004"_s}, 1},
        {"unknown account",
         letter("<RECIPIENT><ACCOUNT><ACCOUNT_CODE>ACC-9</ACCOUNT_CODE></ACCOUNT></RECIPIENT>",
                doc("TRZT", "a.xml")),
         u"*"_s},
        {"no DOC", letter(kToPeer, ""),
         u"Не заполнен блок описания документа - тэг COVERING_LETTER/DOC"_s},
        {"no file name", letter(kToPeer, "<DOC><DOC_TYPE>TRZT</DOC_TYPE></DOC>"),
         u"Не указан файл документа - тэг COVERING_LETTER/DOC/ORIGINAL_FILE_NAME"_s},
        {"missing file", letter(kToPeer, doc("TRZT", "none.xml")),
         u"Отсутствует указаный файл документа «%1/none.xml»"_s},
        {"a path up", letter(kToPeer, doc("TRZT", "../../canary.txt")),
         u"Отсутствует указаный файл документа «%1/../../canary.txt»"_s},
        {"an absolute path", letter(kToPeer, doc("TRZT", canary.toUtf8())),
         u"Отсутствует указаный файл документа «"_s + canary + u"»"_s},
        {"typed with three files",
         letter(kToPeer, doc("ORD10", "a.xml") + doc("", "b.pdf") + doc("", "c.txt")),
         u"В типизированном транзитном документе не может содержаться более одного файла."_s},
        {"transit with three files, encrypted",
         letter(kToPeer, doc("trzt", "a.xml", " ENCRYPTED=\"YES\"") + doc("", "b.pdf") +
                             doc("", "c.txt"),
                "<DEPOSITARY><CONTRAGENT><CONTRAGENT_CODE>DEPO'1</CONTRAGENT_CODE></CONTRAGENT>"
                "</DEPOSITARY>"),
         {}, {u"DEP000000002"_s}, 3, u"DEPO'1"_s, true},
        {"to every participant",
         letter("<RECIPIENT SEND_TO_CONTRAGENTS=\"YES\"/>", doc("TRZT", "a.xml"),
                "<DEPOSITARY><CONTRAGENT><CONTRAGENT_CODE>DEPO1</CONTRAGENT_CODE></CONTRAGENT>"
                "</DEPOSITARY>"),
         {}, {u"DEP000000002"_s, u"DEP000000003"_s, u"DEP000000004"_s}, 1, u"DEPO1"_s},
    };
    // The letter lies beside the files it describes and is overwritten for each case. It does not
    // count as one of the document's files.
    const QString winf = m_folder + u"/winf.xml"_s;
    for (const TCase &c : cases) {
        writeFile(winf, c.Letter);
        // A new list for every case, so an item left behind by a refused letter would be noticed.
        TDocList items;
        QString error;
        try {
            ReadCoveringLetter(winf, items);
        } catch (const AutoIEException &e) {
            error = e.Message();
        }
        // Every refusal begins with this text and the letter's path; the lines are separated by a
        // carriage return alone.
        const QString prefix =
            u"Ошибка во входящем xml-описании документа\rФайл «"_s + winf + u"»\r"_s;
        if (!c.Refusal.isEmpty()) {
            EXPECT_TRUE(error.startsWith(prefix)) << c.What << ": " << error.toStdString();
            // An asterisk means that some refusal is required but its wording is left open. Other
            // reasons are compared by their beginning, so details such as a parser's message may
            // follow.
            if (c.Refusal != u"*"_s) {
                EXPECT_TRUE(error.mid(prefix.size()).startsWith(withFolder(c.Refusal, m_folder)))
                    << c.What << ": " << error.toStdString();
            }
            EXPECT_TRUE(items.empty()) << c.What;
            continue;
        }
        EXPECT_EQ(error, QString()) << c.What;
        QStringList recipients;
        // Each recipient gets an item of its own with the same files, depositary and encryption.
        // The letter to every participant yields three items, for codes 2, 3 and 4.
        for (const TDocItem &item : items) {
            recipients << item.RecipientCode;
            EXPECT_EQ(item.Files.size(), c.Files) << c.What;
            EXPECT_EQ(item.DepositaryCode, c.Depositary) << c.What;
            EXPECT_EQ(item.Encrypted, c.Encrypted) << c.What;
            EXPECT_EQ(item.Folder(), m_folder) << c.What;
        }
        // Sorted because the order of the items is not part of what is checked.
        recipients.sort();
        EXPECT_EQ(recipients, c.Recipients) << c.What;
    }
    // The file outside must also be unchanged after all the cases.
    EXPECT_EQ(readFile(canary), "outside");
}

// A folder without covering letter for the depository: its one XML file's root and "version"
// child name the kind, whose order type becomes the item's type; the item goes encrypted to the
// depository. Anything else is refused with the reason.
TEST_P(AutoIELetterTest, DepositoryFolderTakesOneXmlFileOfAKnownKind)
{
    // The three inserts form one chain: root TRX_DOC with version 3 finds template 922, descriptor
    // 962 links that template to order type TRX, and TRX is registered here as a transit document.
    exec(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
         "values ('TRX', 3, 'Y', 'TRANZIT', 'Договор')"_s);
    exec(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
         "xml_template_version, xml_template) values (922, 'TRX_DOC', '3', 1, '<R>')"_s);
    exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
         "xml_template_id) values (962, 'TRX', 'Y', 922)"_s);
    struct TCase
    {
        const char *What;
        QByteArray Body;
        QString Refusal; // "%1": the file; empty: accepted
    };
    // Version 4 is readable but has no template, so the kind is just unknown. A missing version
    // element gives the same text as a file that is no XML at all, with the file's path in it.
    const TCase cases[] = {
        {"known kind", "<?xml version=\"1.0\"?><TRX_DOC><version>3</version></TRX_DOC>", {}},
        {"another version", "<TRX_DOC><version>4</version></TRX_DOC>",
         u"Не удалось определить тип документа"_s},
        {"another root", "<TRX_OTHER><version>3</version></TRX_OTHER>",
         u"Не удалось определить тип документа"_s},
        {"no version", "<TRX_DOC><DOC_NUM>1</DOC_NUM></TRX_DOC>",
         u"Не удалось определить тип документа (%1 - не XML-файл)"_s},
        {"not XML", "%PDF-1.4", u"Не удалось определить тип документа (%1 - не XML-файл)"_s},
    };
    const QString folder = m_dir.filePath(u"OUTBOX/qvt"_s);
    const QString file = folder + u"/doc.xml"_s;
    for (const TCase &c : cases) {
        // Each case replaces the same doc.xml, so the folder holds exactly one file throughout the
        // loop.
        writeFile(file, c.Body);
        TDocList items;
        QString error;
        try {
            ReadDepositoryFolder(folder, items);
        } catch (const AutoIEException &e) {
            error = e.Message();
        }
        // Compared in full here, unlike the covering letters; an accepted file expects empty text.
        EXPECT_EQ(error, withFolder(c.Refusal, file)) << c.What;
        if (!c.Refusal.isEmpty()) {
            EXPECT_TRUE(items.empty()) << c.What;
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << c.What;
        // The file names no recipient, so this code is supplied by the program. The type is TRX,
        // the order type found through the tables, and not the root name TRX_DOC.
        EXPECT_EQ(items[0].RecipientCode, u"QVT000MOS000"_s);
        EXPECT_TRUE(items[0].Encrypted);
        EXPECT_EQ(items[0].DocType, u"TRX"_s);
        EXPECT_EQ(items[0].Files, QStringList{file});
        EXPECT_EQ(items[0].DepositaryCode, QString());
    }
    // A second file, whatever it is, refuses the folder.
    writeFile(folder + u"/note.txt"_s, "note");
    TDocList items;
    EXPECT_THROW(ReadDepositoryFolder(folder, items), AutoIEException);
    EXPECT_TRUE(items.empty());
}

// Runs both letter tests on each database, so the lookups of participants, accounts and templates
// are tried in both SQL dialects.
INSTANTIATE_TEST_SUITE_P(Db, AutoIELetterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
