// The pages of transit and plain file documents in the order editor: the registration forms
// with their file lists, the answers' frame, the letters page and the files page.

#include <transit/file_doc_view.h>
#include <transit/file_files_frame.h>
#include <transit/file_tranzit_page.h>
#include <transit/tranzit_file_list.h>
#include <transit/tranzit_file_page.h>
#include <transit/tranzit_pages.h>
#include <transit/trzt_file_info_frame.h>

#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <transit/tests/tranzit_page_test.h>

#include <documents/filestore/file_store.h>
#include <foundation/connection/sql_trace.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/report_preview.h>
#include <shell/viewers/word_documents.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>
#include <ui/tests/modal_dialog.h>
#include <xml/print/html_preview_services.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A clash is judged on the whole name whatever its case, and a number then goes in before the last
// dot, or at the end when there is no dot. The next number is appended to the name just tried and
// does not replace the number in it, which is why a second clash gives "report12.doc" and not
// "report2.doc".
TEST(TranzitFileList, UniqueNameCountsBeforeTheLastDotIgnoringCase)
{
    // First case traced: "report.doc" is listed, so "report1.doc" is tried; that is listed too, so
    // 2 is appended to it and "report12.doc" is free. "a.txt" against "A.TXT" becomes "a1.txt",
    // keeping the added name's own case. In "arc.tar.gz" only the last dot counts, giving
    // "arc.tar1.gz". The last case has no clash and comes back unchanged.
    const struct
    {
        QStringList listed;
        const char16_t *added;
        const char16_t *expected;
    } cases[] = {
        {{u"report.doc"_s, u"report1.doc"_s}, u"report.doc", u"report12.doc"},
        {{u"README"_s}, u"README", u"README1"},
        {{u"A.TXT"_s}, u"a.txt", u"a1.txt"},
        {{u"arc.tar.gz"_s}, u"arc.tar.gz", u"arc.tar1.gz"},
        {{u"other.doc"_s}, u"report.doc", u"report.doc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTranzitFileList::UniqueName(c.listed, QString::fromUtf16(c.added)),
                  QString::fromUtf16(c.expected))
            << c.listed.join(u',').toStdString();
}

// The check wants three things in the head of the file: a Windows-1251 declaration in either case
// and with either kind of quote, the root REGISTER_OF_SHAREHOLDERS with or without attributes, and
// the version 1.2. It answers twice, by its result and through the version argument, and both
// answers are compared for each case.
TEST(TranzitFilePage, OwnerListTestReadsTheHeadOfTheFile)
{
    QTemporaryDir dir;
    // Several cases stop before the closing root tag, and one of them is accepted: the head is
    // matched as text, so the rest of the file need not be there or be well formed. Of the refused
    // cases, the first three each break one condition: encoding, root, version.
    const struct
    {
        QByteArray bytes;
        const char16_t *version; // null: refused
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><REGISTER_OF_SHAREHOLDERS><version>1.2"
         "</version></REGISTER_OF_SHAREHOLDERS>",
         u"1.2"},
        {"<?xml version='1.0' encoding='windows-1251'?>\n<REGISTER_OF_SHAREHOLDERS a=\"1\">"
         "<version>1.2</version>",
         u"1.2"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><REGISTER_OF_SHAREHOLDERS><version>1.2"
         "</version>",
         nullptr},
        {"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><Batch><version>1.2</version>",
         nullptr},
        {"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><REGISTER_OF_SHAREHOLDERS><version>"
         "9.9</version>",
         nullptr},
        // The root beyond the first 1000 bytes is not seen.
        {"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>" + QByteArray(1000, ' ') +
             "<REGISTER_OF_SHAREHOLDERS><version>1.2</version>",
         nullptr},
    };
    // Numbers the files list0.xml, list1.xml and so on, so that no case reads what another one
    // wrote.
    int i = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(u"list%1.xml"_s.arg(i++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // The check opens the file by its path, so the bytes must have left the buffer of this
        // QFile first.
        file.close();
        // Declared inside the loop, so that a refused case starts from an empty string and cannot
        // pass or fail on the version left by the case before it.
        QString version;
        EXPECT_EQ(TfrmTranzitFilePage::IsOwnerListFile(path, version), c.version != nullptr)
            << c.bytes.left(80).toStdString();
        // A refused file must leave the version empty as well as return false. A null QString
        // compares equal to an empty one, so either passes here.
        EXPECT_EQ(version, c.version ? QString::fromUtf16(c.version) : QString());
    }
}

// The shipped catalog: QVT0STND (85) and 4RESTR08 (34008) on "trz_stnd" and "trzfiles",
// FILEDOC (34090) on "file_doc" and "filefiles".
class TranzitPagesTest : public test::TranzitPageTest
{
protected:
    // The catalog is chosen in the constructor because gtest runs it before SetUp, so the choice
    // already stands when the base classes set up.
    TranzitPagesTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        TranzitPageTest::SetUp();
        // An early return in the base SetUp leaves only that function, and control comes back
        // here. Without this test of the flag the inserts below would run on a database that was
        // never made ready.
        if (!m_ready)
            return;
        // The two parties that AddTranzit names by code: the first is the originator, the second
        // both the recipient and the contragent.
        Exec(u"insert into persons (person_code, short_name, is_deponent) values "
             "('DEP000000001', 'Мы', 'Y'), ('DEP000000002', 'Соседи', 'Y')"_s);
        ASSERT_TRUE(m_files.isValid());
    }

    // A transit document in EDIT of the descriptor, from us to our neighbours.
    int AddTranzit(int descriptor, const QString &number = u"T-1"_s)
    {
        // The document comes first because the transit row refers to it by the id returned here.
        // That row starts with encrypted 'N' and a delivery limit three days ahead, so a test that
        // needs a closed envelope or a limit of today updates the row before it opens the editor.
        const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit,
                                 TDocKeepStatus::dksWork, number);
        // The registry order's versions are those of its descriptor (one, 1.2).
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, doc_version_id, is_current, "
             "originator_code, recipient_code, contragent_code, store_in_qvt, encrypted, "
             "delivery_timed_out, max_delivery_time) values (:d, :od, :v, 'Y', 'DEP000000001', "
             "'DEP000000002', 'DEP000000002', 'Y', 'N', 'Y', :until)"_s,
             {{u"d"_s, docId},
              {u"od"_s, descriptor},
              {u"v"_s, descriptor == 34008 ? QVariant(34008) : QVariant()},
              {u"until"_s, QDateTime(QDate::currentDate().addDays(3), QTime(0, 0))}});
        return docId;
    }
    // A covering letter of the state and letter id, delivered or not.
    static QByteArray Letter(const char *state, const char *guid, bool delivered)
    {
        // State and id go into the text as they are, so a caller must pass values without markup
        // characters. The fixed text is plain ASCII, so its bytes agree with the Windows-1251
        // declaration.
        QByteArray text = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"
                          "<!DOCTYPE COVERING_LETTER><COVERING_LETTER STATE=\"";
        text += state;
        text += "\" TRANSIT=\"YES\"><SERVICE_MARKS><LETTER_ID>";
        text += guid;
        text += "</LETTER_ID>";
        // The delivery time is the only thing that sets the recipient's receipt apart from the
        // depository's: both carry the state QVT_TO_ORIG, and the letters page has to tell them
        // apart by this element.
        if (delivered)
            text += "<RECIPIENT_DELIV_TIME><DATETIME><DATE>02.12.2026</DATE><TIME>10:00:00"
                    "</TIME></DATETIME></RECIPIENT_DELIV_TIME>";
        text += "</SERVICE_MARKS></COVERING_LETTER>";
        return text;
    }
    // A stored file of the bytes, linked to the document by relation when one is given; its id.
    qint64 StoreLetterFile(int docId, const QString &name, const QByteArray &bytes,
                           const char *relation)
    {
        // Ids are handed out here and not by the database, so the caller can link the file or
        // compare its id at once. The body is stored as given, with compressed set to 'N'.
        const qint64 id = m_nextFileId++;
        Exec(u"insert into files (file_id, file_name, file_type, file_body, compressed) "
             "values (:f, :n, 'CVR_LET', :b, 'N')"_s,
             {{u"f"_s, id}, {u"n"_s, name}, {u"b"_s, bytes}});
        // With a null relation the file belongs to no document directly. The letters test uses
        // this for a package, which is reached only through its file_file link to the covering
        // letter.
        if (relation)
            Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, :r)"_s,
                 {{u"d"_s, docId}, {u"f"_s, id}, {u"r"_s, QString::fromLatin1(relation)}});
        return id;
    }
    int AddFileDoc()
    {
        const int docId =
            AddDoc(TDocType::dtFiles, TDocStatus::dsEdit, TDocKeepStatus::dksWork, u"F-1"_s);
        // A file document keeps its descriptor in document_file, not in tranzit_docs, so the
        // helpers for the two kinds of document are not interchangeable.
        Exec(u"insert into document_file (doc_id, order_desc_id) values (:d, 34090)"_s,
             {{u"d"_s, docId}});
        return docId;
    }
    // Writes an input file under the test's folder and returns its full path. The name may hold a
    // subfolder, which lets a test offer several files of one name.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        // QFile creates the file but not its folders, so "a/report.doc" could not be opened
        // without this.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
        // has to return a path. The file is closed by its destructor on return, so the bytes are
        // on disk when the caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Reads a stored file the way the program does, by saving it to disk, so the tests compare the
    // file's own bytes whether its row is compressed or not.
    static QByteArray Body(qint64 fileId)
    {
        QTemporaryDir out;
        SaveStoredFileAs(fileId, out.filePath(u"body"_s));
        QFile file(out.filePath(u"body"_s));
        // An unreadable file gives a marker in place of an empty array, so that it cannot be taken
        // for a stored file that is truly empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // name|file_type|body of the document's files linked with relation, by id.
    QStringList Stored(int docId, const QString &relation)
    {
        QStringList rows;
        const int count =
            Value(u"select count(*) from doc_file where doc_id = :d and relation_type = :r"_s,
                  {{u"d"_s, docId}, {u"r"_s, relation}})
                .toInt();
        // Takes one row at a time by offset. The order by file_id in the query keeps the offsets
        // steady from one query to the next; without it a row could come twice and another not at
        // all.
        for (int i = 0; i < count; ++i) {
            const qint64 id =
                Value(u"select file_id from doc_file where doc_id = :d and relation_type = :r "
                      "order by file_id limit 1 offset "_s +
                          QString::number(i),
                      {{u"d"_s, docId}, {u"r"_s, relation}})
                    .toLongLong();
            // fromLatin1 turns each byte into one character, so bodies with zero bytes or other
            // binary content can be compared as strings. An expected body must be converted in the
            // same way.
            rows << Value(u"select file_name || '|' || file_type from files where file_id = :f"_s,
                          {{u"f"_s, id}})
                            .toString() +
                        u'|' + QString::fromLatin1(Body(id));
        }
        return rows;
    }
    // The index is the zero-based place of the page in the editor: 0 is the registration form and
    // 1 the files or letters page. The type must match the page, as the cast gives null otherwise;
    // Q_ASSERT stops on that in debug builds only.
    template <class TPage> static TPage &PageAt(const TfrmEditOrder &editor, int index)
    {
        auto *page = qobject_cast<TPage *>(editor.Views()->GetView(index));
        Q_ASSERT(page);
        return *page;
    }
    // Opens a stored document in a fresh editor on its first page. The caller owns the editor, so
    // the end of its block closes it; tests that reopen a document rely on this to read the
    // database again and not the state of the earlier editor.
    static std::unique_ptr<TfrmEditOrder> Edit(int docId)
    {
        auto editor = std::make_unique<TfrmEditOrder>(test::ProgramOrderPages());
        editor->OpenDocument(docId);
        editor->ShowPage(0);
        return editor;
    }
    static void Shoot(QWidget &widget, const QString &name, QSize size = {960, 720})
    {
        widget.resize(size);
        widget.show();
        // Showing a widget only queues its layout and painting. Handling the events here lets them
        // happen before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(widget, name)));
    }

    // Holds the files the tests offer to the pages. gtest makes a new fixture for each test, so
    // the folder is new each time and goes with everything in it.
    QTemporaryDir m_files;
    // Starts at 1000 again in each test. A test that inserts a file row by hand must pick an id
    // outside the numbers given from here, as the one with 900 does.
    qint64 m_nextFileId = 1000;
};

// Two files of one name: the second is offered renamed and stored under that name; both are
// stored zipped with their bodies byte-exact, linked as transit files, and listed again on
// reopening; a removed one loses its link on the next save.
TEST_P(TranzitPagesTest, UntypedDocumentKeepsItsFilesUnderUniqueNames)
{
    const int docId = AddTranzit(85);
    // The three files differ in folder and in letter case but have the same name for the list,
    // which is what makes the second and the third clash.
    const QString first = Write(u"a/report.doc"_s, "first body");
    // The length is given because the text holds a zero byte, where a plain literal would end: 6
    // letters, the zero and 4 letters make 11. A body cut at the zero would show up in the
    // comparison below.
    const QString second = Write(u"b/REPORT.doc"_s, QByteArray("second\0body", 11));
    const QString third = Write(u"c/report.doc"_s, "declined");
    {
        const auto editor = Edit(docId);
        auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
        EXPECT_EQ(page.Caption(), u"Рег.форма"_s);
        EXPECT_EQ(page.Kind(), TTranzitPageKind::tpkFreeFiles);
        EXPECT_EQ(editor->Params().GetStr(u"TranzitType"_s), u"QVT0STND"_s);
        EXPECT_EQ(editor->Params().GetStr(u"TranzitDocId"_s).toInt(), page.TranzitDocId());
        QString reason;
        // The list is still empty, and the page refuses to save and says why. This is also why
        // other tests here give a document a file before they save it.
        EXPECT_FALSE(page.CanSave(reason));
        EXPECT_EQ(reason, u"Документ должен содержать хотя бы один файл."_s);

        (*m_messages)->QueueAnswer(IDYES);
        (*m_messages)->QueueAnswer(IDNO);
        // The first file goes in without a question. The second clashes and takes the queued Yes,
        // so it is listed as "REPORT1.doc"; the third clashes too and takes the No. The result
        // counts the files taken, here 2 of 3, and the answers must be queued in the order of the
        // questions.
        EXPECT_EQ(page.AddFiles({first, second, third}), 2);
        EXPECT_EQ(page.FileList().Names(), (QStringList{u"report.doc"_s, u"REPORT1.doc"_s}));
        ASSERT_EQ((*m_messages)->Shown().size(), 2);
        EXPECT_EQ((*m_messages)->Shown().at(0),
                  u"Список файлов уже содержит файл «REPORT.doc».\rДобавление файлов с "
                  "одинаковыми именами не допускается\rВключить данный файл в список под "
                  "именем «REPORT1.doc»?"_s);
        EXPECT_TRUE(page.IsModified());
        Shoot(*editor, u"trz_stnd"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Stored(docId, u"TRNZT_FILE"_s),
              (QStringList{u"report.doc|TRZT|first body"_s,
                           u"REPORT1.doc|TRZT|"_s + QString::fromLatin1(QByteArray("second\0body", 11))}));
    // Both rows are marked compressed although Stored has just returned the original bytes, so the
    // packing on saving is undone on reading.
    EXPECT_EQ(Value(u"select count(*) from files where compressed = 'Y'"_s).toInt(), 2);
    {
        const auto editor = Edit(docId);
        auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
        EXPECT_EQ(page.FileList().Names(), (QStringList{u"report.doc"_s, u"REPORT1.doc"_s}));
        // Filling the list from the database must not count as a change by the user.
        EXPECT_FALSE(page.IsModified());
        // Row 0 is "report.doc". DeleteCurrent works on the selected row and asks first, so both
        // the selection and the queued Yes must come before it.
        page.FileList().SetCurrentRow(0);
        (*m_messages)->QueueAnswer(IDYES);
        EXPECT_TRUE(page.FileList().DeleteCurrent());
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Stored(docId, u"TRNZT_FILE"_s),
              (QStringList{u"REPORT1.doc|TRZT|"_s + QString::fromLatin1(QByteArray("second\0body", 11))}));
    EXPECT_EQ(Value(u"select count(*) from files"_s).toInt(), 1) << "the removed file's row went";
}

// A removed file that something else still holds (here a letter's package link) keeps its
// row; only the document's link goes.
TEST_P(TranzitPagesTest, ARemovedFileHeldElsewhereKeepsItsRow)
{
    const int docId = AddTranzit(85);
    // The helper gives the row the type 'CVR_LET', yet the page lists it as a transit file: what
    // counts is the relation 'TRNZT_FILE' on its link, not the type of the file.
    const qint64 held = StoreLetterFile(docId, u"held.txt"_s, "held", "TRNZT_FILE");
    Exec(u"insert into file_file (file1_id, file2_id, file_file_rel_type) values (:f, 1, 'PED')"_s,
         {{u"f"_s, held}});
    {
        const auto editor = Edit(docId);
        auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
        ASSERT_EQ(page.FileList().Names(), QStringList{u"held.txt"_s});
        // The document needs a file left after the deletion, since a page with an empty list
        // refuses to save.
        EXPECT_EQ(page.AddFiles({Write(u"new.txt"_s, "new")}), 1);
        page.FileList().SetCurrentRow(0);
        (*m_messages)->QueueAnswer(IDYES);
        EXPECT_TRUE(page.FileList().DeleteCurrent());
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Stored(docId, u"TRNZT_FILE"_s), QStringList{u"new.txt|TRZT|new"_s});
    // Stored finds files through their link, so it cannot tell a lost link from a deleted row. The
    // row itself is counted here by its id.
    EXPECT_EQ(Value(u"select count(*) from files where file_id = :f"_s, {{u"f"_s, held}}).toInt(),
              1);
}

// A detached signature is listed under ".~SGN" after a warning; a structured type takes no
// files at all.
TEST_P(TranzitPagesTest, SignatureFilesAreRenamedAndStructuredTypesTakeNoFiles)
{
    const int docId = AddTranzit(85);
    const auto editor = Edit(docId);
    auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
    // The file counts as taken although its name was changed. The message is a notice, not a
    // question, so no answer is queued for it.
    EXPECT_EQ(page.AddFiles({Write(u"letter.sgn"_s, "sig")}), 1);
    EXPECT_EQ(page.FileList().Names(), QStringList{u"letter.~SGN"_s});
    ASSERT_EQ((*m_messages)->Shown().size(), 1);
    EXPECT_TRUE((*m_messages)->Shown().at(0).startsWith(
        u"В файле типа \".sgn\" в \"Тивере\" принято сохранять подпись"_s));
    // The kind is worked out from the type's code alone, so no document or editor of that type is
    // needed.
    EXPECT_EQ(TfrmTranzitFilePage::KindOfType(u"2SELL_RU"_s), TTranzitPageKind::tpkStructured);
}

// The registry order of owner lists takes one owner-list file of a known version that names its
// number and date, which sets the version; anything else is refused with the reason.
TEST_P(TranzitPagesTest, OwnerListOrderTakesOneOwnerListOfAKnownVersion)
{
    const int docId = AddTranzit(34008);
    const QString list = Write(
        u"owners.xml"_s, "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"
                         "<REGISTER_OF_SHAREHOLDERS><version>1.2</version><header><doc_num>L-1"
                         "</doc_num><doc_date><date>2026-03-05</date></doc_date></header>"
                         "</REGISTER_OF_SHAREHOLDERS>");
    // The recipient cannot take a list that does not name its number and date.
    const QString undated = Write(
        u"undated.xml"_s, "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"
                          "<REGISTER_OF_SHAREHOLDERS><version>1.2</version><header><doc_num>L-2"
                          "</doc_num></header></REGISTER_OF_SHAREHOLDERS>");
    const QString other = Write(u"other.xml"_s, "<?xml version=\"1.0\"?><Batch/>");
    {
        const auto editor = Edit(docId);
        auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
        EXPECT_EQ(page.Kind(), TTranzitPageKind::tpkOwnerList);
        // The button shows the limit of one file: it is enabled while the list is empty, stays so
        // after the two refusals and is disabled once a list has been taken.
        auto *add = page.findChild<QPushButton *>(u"bt_Add"_s);
        EXPECT_TRUE(add->isEnabled());
        // This file has the wrong root, so it fails at the first check and the message names the
        // root and the supported version.
        EXPECT_EQ(page.AddFiles({other}), 0);
        ASSERT_EQ((*m_messages)->Shown().size(), 1);
        EXPECT_EQ((*m_messages)->Shown().at(0),
                  u"Невозможно добавить файл (%1), отличный от xml файла со списком владельцев "
                  "(REGISTER_OF_SHAREHOLDERS) одной из поддерживаемых версий (1.2)"_s.arg(other));
        // The root and the version are right here, so the file passes the check that stopped the
        // one before and is refused only for the date missing from its header. The messages
        // differ, which shows which check refused.
        EXPECT_EQ(page.AddFiles({undated}), 0);
        ASSERT_EQ((*m_messages)->Shown().size(), 2);
        EXPECT_EQ((*m_messages)->Shown().at(1),
                  u"Невозможно добавить файл (%1): в списке владельцев не указаны его номер и "
                  "дата (header/doc_num, header/doc_date), без которых получатель не примет "
                  "документ"_s.arg(undated));
        EXPECT_EQ(page.AddFiles({list}), 1);
        EXPECT_FALSE(add->isEnabled());
        Shoot(*editor, u"trz_stnd_owner_list"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Stored(docId, u"TRNZT_FILE"_s).size(), 1);
    // An owner list is stored as 'TRZT_PRM', while files of the free kind get 'TRZT'; the relation
    // of the link is the same for both.
    EXPECT_TRUE(Stored(docId, u"TRNZT_FILE"_s).value(0).startsWith(u"owners.xml|TRZT_PRM|"_s));
    EXPECT_EQ(Value(u"select doc_version_id from tranzit_docs where doc_id = :d"_s,
                    {{u"d"_s, docId}})
                  .toInt(),
              34008);
}

// The envelope: a type that fixes it overrides the row and refuses the other choice; a
// recipient that fixes it asks, and No restores it.
TEST_P(TranzitPagesTest, EnvelopeFollowsTheTypeOrTheRecipient)
{
    const int byType = AddTranzit(85);
    // The code is a pattern: 'QVT0%' covers QVT0STND, the type of descriptor 85. The row must be
    // there before the editor opens, as the first look at the box already expects its effect.
    Exec(u"insert into tedics (ident_code, envelope, in_use) values ('QVT0%', 'CLS', 'Y')"_s);
    {
        const auto editor = Edit(byType);
        auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
        auto *box = page.findChild<QCheckBox *>(u"cbClosedEnvelope"_s);
        EXPECT_EQ(box->text(), u"\"Закрытый конверт\""_s);
        // AddTranzit wrote encrypted 'N', so the tick comes from the type's rule and not from the
        // row.
        EXPECT_TRUE(box->isChecked());
        // The click would clear the box, but the page puts the tick back and shows a message.
        // Nothing is asked, so no answer is queued.
        box->click();
        EXPECT_TRUE(box->isChecked());
        ASSERT_EQ((*m_messages)->Shown().size(), 1);
        EXPECT_EQ((*m_messages)->Shown().at(0),
                  u"Для данного документа доступен только способ отправки «Закрытый конверт»"_s);
        // The file is there only to let the page save; what is tested is the envelope that the
        // save writes.
        EXPECT_EQ(page.AddFiles({Write(u"a.txt"_s, "a")}), 1);
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Value(u"select encrypted from tranzit_docs where doc_id = :d"_s, {{u"d"_s, byType}}),
              QVariant(u"Y"_s));

    // With this row left in place the type would still fix the envelope, and the recipient's
    // setting below could not be seen at work.
    Exec(u"delete from tedics"_s);
    Exec(u"insert into tranzit_contragents (person_code, encrypted_type) "
         "values ('DEP000000002', 'OPN')"_s);
    const int byRecipient = AddTranzit(85, u"T-2"_s);
    // The row now says closed and the recipient's setting says open. The box opens unticked, so
    // the recipient's setting wins over the stored value.
    Exec(u"update tranzit_docs set encrypted = 'Y' where doc_id = :d"_s, {{u"d"_s, byRecipient}});
    const auto editor = Edit(byRecipient);
    auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
    auto *box = page.findChild<QCheckBox *>(u"cbClosedEnvelope"_s);
    EXPECT_FALSE(box->isChecked());
    (*m_messages)->QueueAnswer(IDNO);
    // The first click is answered No and the box goes back to unticked; the second is answered Yes
    // and the tick stays. Unlike the type's rule, the recipient's setting can be overruled by the
    // user.
    box->click();
    EXPECT_FALSE(box->isChecked());
    (*m_messages)->QueueAnswer(IDYES);
    box->click();
    EXPECT_TRUE(box->isChecked());
    // Asked both times (the type's refusal above was the first box).
    ASSERT_EQ((*m_messages)->Shown().size(), 3);
    EXPECT_EQ((*m_messages)->Shown().at(2),
              u"В справочнике «Участники транзита» для данного получателя установлен способ "
              "отправки «Открытый конверт».\r Вы уверены, что хотите изменить способ отправки?"_s);
}

// "Действителен до" of today is not red when the page opens, but is after leaving it.
TEST_P(TranzitPagesTest, DeliveryTimeOfTodayTurnsRedOnlyOnLeaving)
{
    const int docId = AddTranzit(85);
    // Replaces the limit three days ahead from AddTranzit with today at midnight, a moment that is
    // normally past already while the test runs.
    Exec(u"update tranzit_docs set max_delivery_time = :t where doc_id = :d"_s,
         {{u"t"_s, QDateTime(QDate::currentDate(), QTime(0, 0))}, {u"d"_s, docId}});
    const auto editor = Edit(docId);
    auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
    EXPECT_FALSE(page.DeliveryTimeShownExpired());
    // Called directly in place of moving the focus out of the field, so the test does not depend
    // on which window is active.
    page.DeliveryTimeExit();
    EXPECT_TRUE(page.DeliveryTimeShownExpired());
}

// The questionnaire's address: the mail type is dropped on saving while it is checked.
TEST_P(TranzitPagesTest, QuestionnaireAddressDropsTheMailType)
{
    const int docId = AddTranzit(85);
    Exec(u"update tranzit_docs set mail_type = 'INT', mail_address = 'a@b' where doc_id = :d"_s,
         {{u"d"_s, docId}});
    // The row is put in by hand and has no body. It is enough for the page to have a file in its
    // list, without which the save below would be refused.
    Exec(u"insert into files (file_id, file_name, file_type) values (900, 'x.txt', 'TRZT')"_s);
    Exec(u"insert into doc_file (doc_id, relation_type, file_id) values (:d, 'TRNZT_FILE', 900)"_s,
         {{u"d"_s, docId}});
    const auto editor = Edit(docId);
    auto &page = PageAt<TfrmTranzitFilePage>(*editor, 0);
    auto *edo = page.findChild<QCheckBox *>(u"SendToEDO"_s);
    EXPECT_FALSE(edo->isChecked());
    EXPECT_TRUE(page.findChild<QWidget *>(u"edMailAddress"_s)->isEnabled());
    // One click is expected to do three things: disable the address box, mark the page as changed
    // and, on saving, empty the mail_type that was 'INT'.
    edo->click();
    EXPECT_FALSE(page.findChild<QWidget *>(u"edMailAddress"_s)->isEnabled());
    EXPECT_TRUE(page.IsModified());
    ASSERT_TRUE(editor->Save(true));
    EXPECT_TRUE(Value(u"select mail_type from tranzit_docs where doc_id = :d"_s, {{u"d"_s, docId}})
                    .isNull());
}

// The answers' frame: the depository's letter number with its reasons, ERR first.
TEST_P(TranzitPagesTest, AnswerFrameStepsThroughTheReasons)
{
    const int docId = AddTranzit(85);
    Exec(u"update tranzit_docs set qvt_letter_id = 'Q-7', recipient_letter_id = 'R-9' "
         "where doc_id = :d"_s,
         {{u"d"_s, docId}});
    // The reasons are tied to the id of the transit row, which the database gave, and not to
    // doc_id, so it is looked up first.
    const QVariant trz =
        Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s, {{u"d"_s, docId}});
    Exec(u"insert into tranzit_doc_checkings (tranzit_doc_id, checking_type, severity, "
         "description) values (:t, 'QVT', 'ERR', 'Подпись неверна'), "
         "(:t, 'QVT', 'WRN', 'Файл велик'), (:t, 'RCP', 'INF', 'Принят')"_s,
         {{u"t"_s, trz}});
    TTrzt_FileInfo_Frm qvt;
    // The second argument picks the side: false shows the depository's letter number and its 'QVT'
    // rows, true the recipient's number and its 'RCP' rows. The frame needs only the transit id,
    // so it is tested without an editor.
    qvt.Setup(trz.toInt(), false);
    // Of the three rows two are of the depository. The error comes first, so the frame opens on
    // index 0, where there is nothing to step up to.
    ASSERT_EQ(qvt.Reasons().size(), 2u);
    EXPECT_EQ(qvt.Reasons()[0].Description, u"Подпись неверна"_s);
    auto *up = qvt.findChild<QPushButton *>(u"btnUp"_s);
    auto *down = qvt.findChild<QPushButton *>(u"btnDown"_s);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    EXPECT_EQ(qvt.findChild<QLineEdit *>(u"edRegNum"_s)->text(), u"Q-7"_s);
    // An error is a reason of the refusal; a warning is said as one, never as a reason.
    auto *caption = qvt.findChild<QLabel *>(u"lbReasons"_s);
    EXPECT_EQ(caption->text(), u"Причина отказа "_s);
    Shoot(qvt, u"trzt_file_info"_s, {420, 200});
    // One step leads from index 0 to 1, the last of two reasons, so the buttons change places. The
    // caption follows the severity of the reason shown and must change with it.
    down->click();
    EXPECT_EQ(qvt.Current(), 1);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    EXPECT_EQ(caption->text(), u"Предупреждение "_s);
    EXPECT_EQ(qvt.findChild<QPlainTextEdit *>(u"DBMemo1"_s)->toPlainText(), u"Файл велик"_s);
    Shoot(qvt, u"trzt_file_info_warning"_s, {420, 200});

    TTrzt_FileInfo_Frm recipient;
    recipient.Setup(trz.toInt(), true);
    EXPECT_TRUE(recipient.Reasons().empty()); // only ERR and WRN are reasons
    EXPECT_EQ(recipient.findChild<QLineEdit *>(u"edRegNum"_s)->text(), u"R-9"_s);
    // isHidden tells whether the panel itself was hidden. isVisible would be false here in any
    // case, because this frame is never shown.
    EXPECT_TRUE(recipient.findChild<QWidget *>(u"pnReasons"_s)->isHidden());
}

// A file document holds one file, stored with the type's code as its file type; its files
// page shows it and saves it with its signature.
TEST_P(TranzitPagesTest, FileDocumentHoldsOneFile)
{
    const int docId = AddFileDoc();
    {
        const auto editor = Edit(docId);
        auto &page = PageAt<TfrmFileDocView>(*editor, 0);
        EXPECT_EQ(page.OrderType(), u"FILEDOC"_s);
        QString reason;
        EXPECT_FALSE(page.CanSave(reason));
        EXPECT_EQ(reason, u"Документ должен содержать файл."_s);
        // Two files are offered at once to a document that holds one: the first is taken, the
        // second is left out, and the result is 1.
        EXPECT_EQ(page.AddFiles({Write(u"one.pdf"_s, "%PDF one"), Write(u"two.pdf"_s, "two")}),
                  1);
        EXPECT_FALSE(page.findChild<QPushButton *>(u"bt_Add"_s)->isEnabled());
        Shoot(*editor, u"file_doc"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Stored(docId, u"FILES"_s), QStringList{u"one.pdf|FILEDOC|%PDF one"_s});
    const qint64 fileId =
        Value(u"select file_id from doc_file where doc_id = :d"_s, {{u"d"_s, docId}}).toLongLong();
    // The signature is written straight into the row, after the first editor has closed and before
    // the next one opens, so that the files page reads it with the file.
    Exec(u"update files set file_sign = :s where file_id = :f"_s,
         {{u"s"_s, QByteArray("SIGNATURE")}, {u"f"_s, fileId}});

    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &files = PageAt<TFileFilesFrame>(*editor, 1);
    EXPECT_EQ(files.Caption(), u"Файлы"_s);
    EXPECT_EQ(files.Entry(TFileFilesFrame::feFile).Name, u"one.pdf"_s);
    // A document without a packet still has the entry, under a placeholder name, and its save
    // button is disabled.
    EXPECT_EQ(files.Entry(TFileFilesFrame::fePacket).Name, u"<нет данных>"_s);
    EXPECT_FALSE(files.findChild<QPushButton *>(u"btnSaveAsPacket"_s)->isEnabled());
    Shoot(*editor, u"filefiles"_s, {700, 300});
    QTemporaryDir out;
    // One call writes two files: the body to the given path and the signature beside it, with the
    // extension replaced by .SGN, so "copy.pdf" brings "copy.SGN".
    files.SaveEntryAs(TFileFilesFrame::feFile, out.filePath(u"copy.pdf"_s));
    QFile body(out.filePath(u"copy.pdf"_s));
    QFile sign(out.filePath(u"copy.SGN"_s));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly) && sign.open(QIODevice::ReadOnly));
    EXPECT_EQ(body.readAll(), QByteArray("%PDF one"));
    EXPECT_EQ(sign.readAll(), QByteArray("SIGNATURE"));
}

// A received unknown file, as the catch-all importer files it: a received "FILES" document of
// the descriptor 300 (EXT_FILE) with its file linked as "FILES". It opens on the file
// document's pages, read only: the file is listed, opened in the program's own viewer with its
// words on the page, and saved on disk as it came; the files page names it too.
TEST_P(TranzitPagesTest, ReceivedUnknownFileOpensOnItsFilePage)
{
    const int docId = AddDoc(TDocType::dtFiles, TDocStatus::dsRCVD, TDocKeepStatus::dksWork,
                             u"15"_s);
    Exec(u"insert into document_file (doc_id, order_desc_id) values (:d, 300)"_s,
         {{u"d"_s, docId}});
    const QByteArray text = test::Win1251Lines(
        {u"Уважаемые депоненты!"_s, u"Прием поручений 31.12 продлен до 19:00."_s});
    const qint64 fileId = AddToFiles(Write(u"in/README.TXT"_s, text), u"IMP_FILE"_s, false, false);
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'FILES')"_s,
         {{u"d"_s, docId}, {u"f"_s, fileId}});

    const auto editor = Edit(docId);
    ASSERT_EQ(editor->Views()->Count(), 2);
    auto &page = PageAt<TfrmFileDocView>(*editor, 0);
    EXPECT_EQ(page.Caption(), u"Рег.форма"_s);
    EXPECT_EQ(page.OrderType(), u"EXT_FILE"_s);
    EXPECT_EQ(page.FileList().Names(), QStringList{u"README.TXT"_s});
    // A received document may be read but not changed, so adding and deleting are disabled while
    // opening and saving to disk stay enabled.
    EXPECT_FALSE(page.findChild<QPushButton *>(u"bt_Add"_s)->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton *>(u"bt_Del"_s)->isEnabled());
    EXPECT_TRUE(page.findChild<QPushButton *>(u"bt_Open"_s)->isEnabled());
    EXPECT_TRUE(page.findChild<QPushButton *>(u"bt_Save"_s)->isEnabled());
    Shoot(*editor, u"unknown_file_doc"_s, {1280, 800});

    // The source was written under "in/", so this path in the folder above is a new file and the
    // comparison cannot read the source by mistake.
    const QString saved = m_files.filePath(u"README.TXT"_s);
    page.FileList().SaveCurrentAs(saved);
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), text);

    editor->ShowPage(1);
    EXPECT_EQ(PageAt<TFileFilesFrame>(*editor, 1).Entry(TFileFilesFrame::feFile).Name,
              u"README.TXT"_s);

    // Viewing needs the office suite. This part stands last so that the checks above have already
    // run when the test is skipped for lack of it.
    if (TOfficeSuite::Program().isEmpty())
        GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it";
    editor->ShowPage(0);
    QString words;
    QString title;
    // The handler must be in place before the click: the preview is modal, so the click returns
    // only when the preview has closed. Closing it is the handler's task, and without the reject
    // the test would hang.
    test::WhenModalOfTypeShown<TfrmCRPEPreview>([&](TfrmCRPEPreview *preview) {
        title = preview->windowTitle();
        // If the preview does not show PDF pages the cast gives null, the words stay empty and the
        // last check fails.
        if (const auto *pages = dynamic_cast<const TPdfPages *>(&preview->Pages()))
            words = pages->PageText(0);
        preview->reject();
    });
    page.findChild<QPushButton *>(u"bt_Open"_s)->click();
    EXPECT_EQ(title, u"README.TXT"_s);
    EXPECT_TRUE(words.contains(u"Прием поручений 31.12 продлен до 19:00."_s)) << words.toStdString();
}

// A stored file of tens of megabytes is saved on a worker behind the box "Сохранение файла":
// the window answers meanwhile, and the copy is the file byte for byte.
TEST_P(TranzitPagesTest, AStoredFileIsSavedOffTheWindowsThread)
{
    const int docId =
        AddDoc(TDocType::dtFiles, TDocStatus::dsRCVD, TDocKeepStatus::dksWork, u"16"_s);
    Exec(u"insert into document_file (doc_id, order_desc_id) values (:d, 300)"_s,
         {{u"d"_s, docId}});
    QByteArray body(32 * 1024 * 1024, '\0');
    // The fixed seed gives the same bytes on each run. Random bytes hardly shrink when packed, so
    // the stored file stays large enough for the save to take time.
    QRandomGenerator generator(128);
    // fillRange counts 32-bit words, not bytes: 33554432 bytes are 8388608 words. The size must be
    // a multiple of 4, or the tail would stay zero.
    generator.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
    const qint64 fileId = AddToFiles(Write(u"in/ARCHIVE.BIN"_s, body), u"IMP_FILE"_s, false, true);
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'FILES')"_s,
         {{u"d"_s, docId}, {u"f"_s, fileId}});
    const auto editor = Edit(docId);
    auto &page = PageAt<TfrmFileDocView>(*editor, 0);

    QString shown;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestWait = 0;
    QTimer beat;
    // The timer can tick only while the event loop of the window's thread runs, so the longest gap
    // between two ticks is the longest time the window did not answer. The same tick keeps the
    // first text seen in the progress window.
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
        longestWait = std::max(longestWait, clock.elapsed() - last);
        last = clock.elapsed();
        if (const TfrmGauge *window = ProgressWindow(); window && shown.isEmpty())
            shown = window->Text();
    });
    beat.start(10);
    const QString saved = m_files.filePath(u"ARCHIVE.BIN"_s);
    // The call returns when the copy is complete, yet events are handled meanwhile; that is what
    // lets the timer above tick during it.
    page.FileList().SaveCurrentAs(saved);
    beat.stop();
    EXPECT_EQ(shown, u"Сохранение файла"_s) << "not saved behind the progress window";
    // Ticks are due every 10 ms. A limit of 400 leaves room for a busy machine while still
    // catching a save that holds the thread.
    EXPECT_LT(longestWait, 400) << "the window did not answer while the file was saved";
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays of 32 MiB on a
    // failure.
    EXPECT_TRUE(copy.readAll() == body) << "the copy is not the file";
}

// Two roots are accepted, Batch and REGISTER_OF_SHAREHOLDERS, with or without attributes. Case
// matters, so "batch" is refused, and text that is not XML gives false rather than an error.
TEST_P(TranzitPagesTest, ExchangeOrderFilesNeedTheirRoot)
{
    const struct
    {
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"<?xml version=\"1.0\"?><Batch/>", true},
        {"<REGISTER_OF_SHAREHOLDERS a=\"1\"/>", true},
        {"<batch/>", false},
        {"not xml", false},
    };
    int i = 0;
    for (const auto &c : cases)
        EXPECT_EQ(TfrmFileDocView::HasExchangeOrderRoot(Write(u"x%1.xml"_s.arg(i++), c.bytes)),
                  c.accepted)
            << c.bytes.toStdString();
}

// The letters page: the package's letter, the depository's receipt and the recipient's
// receipt of each sent version, told apart by STATE and the delivery mark.
TEST_P(TranzitPagesTest, LettersPageTellsThePackageAndBothReceiptsApart)
{
    const int docId = AddTranzit(85);
    // The guid is what ties a letter to a version: the page matches it with the LETTER_ID inside
    // the letter's text. This row gets G-1 and the earlier version below G-0.
    Exec(u"update tranzit_docs set letter_guid = 'G-1', orig_conf_send_time = :t where doc_id = :d"_s,
         {{u"d"_s, docId}, {u"t"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 0))}});
    // An earlier version, sent but not answered.
    Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
         "letter_guid) values (:d, 85, 'N', 'DEP000000001', 'G-0')"_s,
         {{u"d"_s, docId}});
    const auto letter = &TranzitPagesTest::Letter;
    const auto store = [&](const QString &name, const QByteArray &bytes, const char *relation) {
        return StoreLetterFile(docId, name, bytes, relation);
    };
    // The names differ only in case and tell the page nothing. The text and the relation do:
    // 'CVR_LET' for a letter sent, 'CVR_L_IN' for one received.
    const qint64 sent = store(u"WINF.XML"_s, letter("ORIG_TO_QVT", "G-1", false), "CVR_LET");
    // The package is not linked to the document. The page finds it through the file_file row,
    // where the package is file1 and its covering letter file2.
    const qint64 package = store(u"W0001.CRY"_s, "package", nullptr);
    Exec(u"insert into file_file (file1_id, file2_id, file_file_rel_type) values (:p, :l, 'PED')"_s,
         {{u"p"_s, package}, {u"l"_s, sent}});
    const qint64 qvt = store(u"Winf.xml"_s, letter("QVT_TO_ORIG", "G-1", false), "CVR_L_IN");
    const qint64 delivered = store(u"winf.xml"_s, letter("QVT_TO_ORIG", "G-1", true), "CVR_L_IN");
    store(u"WINF.XML"_s, letter("ORIG_TO_QVT", "G-0", false), "CVR_LET");
    // A received letter that cannot be parsed must be passed over: the page still opens and finds
    // the other letters.
    store(u"WINF.XML"_s, "<broken", "CVR_L_IN");

    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = PageAt<TfrmFileTranzit>(*editor, 1);
    ASSERT_EQ(page.Rows().size(), 2u);
    // The rows in the order the versions were made: the current one first here.
    const int currentRow = page.Rows()[0].LetterGuid == u"G-1"_s ? 0 : 1;
    const auto &current = page.Rows()[size_t(currentRow)];
    EXPECT_EQ(current.LetterGuid, u"G-1"_s);
    EXPECT_EQ(current.OriginatorCode, u"DEP000000001"_s);
    EXPECT_EQ(current.Letters[TfrmFileTranzit::lPackage].LetterFileId, sent);
    // With a package known, the letter goes by the package's name without its extension, so
    // "W0001.CRY" is shown as "W0001".
    EXPECT_EQ(current.Letters[TfrmFileTranzit::lPackage].Name, u"W0001"_s);
    EXPECT_EQ(current.Letters[TfrmFileTranzit::lQvtReceipt].LetterFileId, qvt);
    EXPECT_EQ(current.Letters[TfrmFileTranzit::lRecipientReceipt].LetterFileId, delivered);
    page.SetCurrentRow(currentRow);
    EXPECT_TRUE(page.findChild<QPushButton *>(u"btViewPTedReciv"_s)->isEnabled());
    Shoot(*editor, u"trzfiles"_s, {900, 400});

    // Steps to the other row: 1 - 0 is 1 and 1 - 1 is 0. This holds only because exactly two rows
    // were asserted above.
    page.SetCurrentRow(1 - currentRow);
    const auto &earlier = page.Rows()[size_t(1 - currentRow)];
    EXPECT_GT(earlier.Letters[TfrmFileTranzit::lPackage].LetterFileId, 0);
    // No package known: the letter's own name.
    EXPECT_EQ(earlier.Letters[TfrmFileTranzit::lPackage].Name, u"WINF.XML"_s);
    // An id of -1 marks a letter that is not there, and the buttons for it are disabled in that
    // row.
    EXPECT_EQ(earlier.Letters[TfrmFileTranzit::lQvtReceipt].LetterFileId, -1);
    EXPECT_FALSE(page.findChild<QPushButton *>(u"btViewPTedQVT"_s)->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton *>(u"btSavePTedReciv"_s)->isEnabled());

    // Saving works on the selected row, so the selection must go back to the version that has a
    // package. What is written is the package itself, not its covering letter.
    page.SetCurrentRow(currentRow);
    QTemporaryDir out;
    page.SaveLetterAs(TfrmFileTranzit::lPackage, out.filePath(u"pkg.cry"_s));
    QFile saved(out.filePath(u"pkg.cry"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("package"));
    // Without the shell's preview the view refuses, naming why.
    EXPECT_THROW(page.ViewLetter(TfrmFileTranzit::lPackage), EInfoException);
}

// The letters page reads the letters in a folder of its own, which goes when the page closes:
// opening and closing it ten times leaves none behind.
TEST_P(TranzitPagesTest, LettersPageLeavesNoFolderBehind)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    TParamStore &settings = *SettingsStore();
    const QString oldTemp = settings.GetStr(u"TempDir"_s);
    // The settings are shared with the tests that follow, so the old folder is put back even when
    // an ASSERT leaves the test early. The guard is declared after temp and therefore runs before
    // that folder is deleted.
    const auto restore = qScopeGuard([&] { settings.SetStr(u"TempDir"_s, oldTemp); });
    settings.SetStr(u"TempDir"_s, temp.path());
    // Makes sure the setting has taken effect; otherwise the page would use another folder and the
    // empty list at the end would prove nothing.
    ASSERT_EQ(ProgramTempDir(), temp.path());

    const int docId = AddTranzit(85);
    Exec(u"update tranzit_docs set letter_guid = 'G-1' where doc_id = :d"_s, {{u"d"_s, docId}});
    StoreLetterFile(docId, u"WINF.XML"_s, Letter("ORIG_TO_QVT", "G-1", false), "CVR_LET");
    const auto folders = [&temp] {
        return QDir(temp.path()).entryList({u"temptrzdoc-*"_s}, QDir::Dirs);
    };
    for (int i = 0; i < 10; ++i) {
        const auto editor = Edit(docId);
        editor->ShowPage(1);
        auto &page = PageAt<TfrmFileTranzit>(*editor, 1);
        ASSERT_EQ(page.Rows().size(), 1u);
        EXPECT_GT(page.Rows()[0].Letters[TfrmFileTranzit::lPackage].LetterFileId, 0);
        // Reopened, the page reads its letters again in the same folder.
        page.Open(docId);
        // Checked while the editor is still open: after the second reading there may be one folder
        // at most, so opening again does not add another.
        EXPECT_LE(folders().size(), 1);
    }
    EXPECT_EQ(folders(), QStringList());
}

// Each view of a letter reads it in a folder of its own, which goes when the preview closes:
// ten views leave none behind, and each preview had its letter to show.
TEST_P(TranzitPagesTest, LetterViewsLeaveNoFolderBehind)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    TParamStore &settings = *SettingsStore();
    const QString oldTemp = settings.GetStr(u"TempDir"_s);
    settings.SetStr(u"TempDir"_s, temp.path());
    // A reference to the program's own hook, so assigning to it replaces the preview for the whole
    // process. That is why the guard puts back both the hook and the folder.
    THTMLPreviewHook &hook = HTMLPreviewServices().ShowHTMLPreview;
    const THTMLPreviewHook oldHook = hook;
    const auto restore = qScopeGuard([&] {
        settings.SetStr(u"TempDir"_s, oldTemp);
        hook = oldHook;
    });
    QStringList shown;
    // Stands in for the preview and reads the letter at once, while its folder still exists. If
    // the letter or its stylesheet is missing it records an empty string, so the count stays right
    // and the check of the content fails.
    hook = [&shown](const QString &xml, const QString &xsl, bool, const QString &) {
        QFile letter(xml);
        shown << (letter.open(QIODevice::ReadOnly) && QFileInfo::exists(xsl)
                      ? QString::fromLatin1(letter.readAll())
                      : QString());
    };

    const int docId = AddTranzit(85);
    Exec(u"update tranzit_docs set letter_guid = 'G-1' where doc_id = :d"_s, {{u"d"_s, docId}});
    StoreLetterFile(docId, u"WINF.XML"_s, Letter("ORIG_TO_QVT", "G-1", false), "CVR_LET");
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = PageAt<TfrmFileTranzit>(*editor, 1);
    ASSERT_EQ(page.Rows().size(), 1u);
    page.SetCurrentRow(0);
    for (int i = 0; i < 10; ++i)
        page.ViewLetter(TfrmFileTranzit::lPackage);
    ASSERT_EQ(shown.size(), 10);
    for (const QString &letter : shown)
        EXPECT_TRUE(letter.contains(u"G-1"_s)) << letter.toStdString();
    // The editor and its page are still open here, so the folders went with each view and not with
    // the page.
    EXPECT_EQ(QDir(temp.path()).entryList({u"trzletter-*"_s}, QDir::Dirs), QStringList());
}

// With the detailed log on, saving a transit file writes nothing of its text into the log (its
// body streams past the statements the log traces), and the log is its owner's alone.
TEST_P(TranzitPagesTest, SavingAFileUnderTheDetailedLogKeepsItsTextOut)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    TTarnLogFile &log = GetTarnLogFile();
    const QString connection = DU()->Connection();
    // Empty when the connection was not traced before. The guard needs that difference to know
    // whether to bind the old tag again or to remove the trace.
    const std::optional<QString> oldTag = SqlTraceTag(connection);
    const QString oldName = log.FileName();
    const int oldLevel = log.LogLevel();
    // The log is freed before the end of the test, so the guard must not use the reference taken
    // above. It frees the log again and asks for a new one, which gets the old name and level.
    const auto restore = qScopeGuard([&] {
        if (oldTag)
            BindSqlTrace(connection, *oldTag);
        else
            UnbindSqlTrace(connection);
        FreeTarnLogFile();
        GetTarnLogFile().SetFileName(oldName);
        GetTarnLogFile().SetLogLevel(oldLevel);
    });
    const QString logName = temp.filePath(u"tarn.log"_s);
    log.SetFileName(logName);
    log.SetLogLevel(2);
    BindSqlTrace(connection, QString());

    const int docId = AddTranzit(85);
    // The marker is a word found nowhere else in the test's data, repeated 40 times so that even a
    // part of the body in the log would show it.
    const QByteArray text = QByteArray("Договор купли-продажи, MARKER-7F3A\r\n").repeated(40);
    const qint64 fileId = StoreLetterFile(docId, u"AGR.TXT"_s, text, "TRNZT_FILE");
    const QString target = temp.filePath(u"AGR.TXT"_s);
    SaveStoredFileAs(fileId, target, true);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text);
    WriteLog(u"Файл сохранен"_s);

    // Frees the log before its file is read, so that nothing written to it is still waiting in
    // memory.
    FreeTarnLogFile();
    QFile written(logName);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray logged = written.readAll();
    EXPECT_FALSE(logged.contains("MARKER-7F3A")) << logged.toStdString();
    // A binary value can also be written as hex digits, where the plain search would miss it, so
    // the marker is looked for in that form too.
    EXPECT_FALSE(logged.contains(QByteArray("MARKER-7F3A").toHex().toUpper()))
        << logged.toStdString();
    // Qt reports the rights of the current user beside those of the owner. They are masked out, so
    // what is compared are the owner, group and other rights, and only the owner may have any.
    EXPECT_EQ(written.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// A version without letters: every button is disabled.
TEST_P(TranzitPagesTest, LettersPageWithoutLettersDisablesEverything)
{
    const int docId = AddTranzit(85);
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = PageAt<TfrmFileTranzit>(*editor, 1);
    // The document has its transit row, but a version without letters gives no row on this page,
    // so nothing is selected and there is nothing for the buttons to act on.
    EXPECT_TRUE(page.Rows().empty());
    for (const char16_t *name : {u"btViewPTed", u"btSavePTed", u"btViewPTedQVT",
                                 u"btSavePTedQVT", u"btViewPTedReciv", u"btSavePTedReciv"})
        EXPECT_FALSE(page.findChild<QPushButton *>(QString::fromUtf16(name))->isEnabled());
}

// Runs each TEST_P above once on SQLite and once on PostgreSQL, so the SQL in the fixture and the
// tests must be valid in both. The two plain TEST cases at the top need no database and run once.
INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
