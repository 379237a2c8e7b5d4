/*
 * Tests the export and import of typed documents through TTestKind, a small kind over the table
 * tst_kind_body. A kind writes a document's body row to XML with UnloadDoc and reads it into
 * another document with LoadDoc, and a TUnloaderCollection finds the kind by root and version, by
 * order descriptor or by file. Kinds are used as const objects and may be shared between threads;
 * what belongs to one export or import travels in the TReestrDocCall. The fixture creates transit
 * documents and body rows, and most tests compare exact bytes or joined column values.
 */
#include <xml/typed/doc_unloader.h>
#include <xml/typed/reestr_doc_unloader.h>

#include "xml_test_support.h"
#include "xml_writer_fixture.h"

#include <xml/templates/doc_to_xml_file.h>

#include <foundation/connection/worker_data_module.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/codec/text_codec.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// A registrar-style kind of the tests over tst_kind_body: a note, an amount as a number and as
// a text, a date, a flag, a document link and additional information.
class TTestKind final : public TCustomReestrDocUnloader
{
public:
    // The last flag decides where the version stands. With true, version "2" becomes an attribute
    // of the root and a child <version>1</version> follows; with false, the child itself holds the
    // version, as in <version>1.1</version>.
    TTestKind(const QString &root, const QString &version, int orderDescId, bool versionAsAttribute)
        : TCustomReestrDocUnloader(root, version, u"tst_kind_body"_s, orderDescId,
                                   versionAsAttribute)
    {}

protected:
    void WriteBody(TReestrDocCall &call) const override
    {
        // The header comes first and the calls after it fix the order of the elements, which the
        // tests compare byte for byte.
        WriteHeader(call);
        const TXMLNode root = call.XMLDoc.GetDocumentElement();
        const TQVTQuery &body = *call.BodyQuery;
        AppendTextElement(call, root, u"note"_s, body.GetStr(u"note"_s));
        // Going through the decimal type keeps the scale, so 12.50 is written as "12.50"; a double
        // would lose the last zero. The amount_text column is text and goes out as stored, with
        // its comma.
        AppendTextElement(call, root, u"amount"_s, body.FieldByName(u"amount"_s).AsBcd().ToText());
        AppendTextElement(call, root, u"amount_text"_s, body.GetStr(u"amount_text"_s));
        WriteDateElement(call, root, u"op_date"_s, false, body.GetDateTime(u"op_date"_s));
        // The stored Y becomes Yes in the file, and ReadNodeYesNo in LoadBody turns it back.
        AppendTextElement(call, root, u"flag"_s, YNToYesNo(body.GetStr(u"flag"_s)));
        WriteDocLink(call, call.XMLDoc.AppendElement(root, u"doc_link"_s), u"out_num"_s,
                     u"in_num"_s, u"out_date"_s, u"in_reg_date"_s);
        WriteAddInfo(call, root);
    }

    // Mirrors WriteBody element by element; an element written there but not read here would be
    // lost on import and show up in the round-trip test. Each call names the XML element and the
    // column it fills.
    void LoadBody(TReestrDocCall &call) const override
    {
        const TXMLNode root = call.XMLDoc.GetDocumentElement();
        ReadText(call, root, u"note"_s, 20, u"note"_s);
        ReadNumber(call, root, u"amount"_s, u"amount"_s);
        ReadNumberText(call, root, u"amount_text"_s, u"amount_text"_s);
        ReadDate(call, root, u"op_date"_s, u"op_date"_s);
        ReadNodeYesNo(call.XMLDoc, root, u"flag"_s, call.Row, u"flag"_s);
        ReadDocLink(call, call.XMLDoc.SelectNode(root, u"doc_link"_s, false, 1), u"out_num"_s,
                    u"in_num"_s, u"out_date"_s, u"in_reg_date"_s);
        ReadAddInfo(call, root);
    }
};

// Installs a registry of the test's own while it lives.
class ScopedUnloaders
{
public:
    // SetDocUnloaders hands back the registry that was in place, and this object owns it until the
    // end of the scope.
    explicit ScopedUnloaders(std::unique_ptr<TUnloaderCollection> registry)
        : m_previous(SetDocUnloaders(std::move(registry)))
    {}
    // Putting the old registry back releases the test's own one together with its kinds, so a
    // reference obtained from DocUnloaders() must not outlive this object.
    ~ScopedUnloaders() { SetDocUnloaders(std::move(m_previous)); }
    Q_DISABLE_COPY_MOVE(ScopedUnloaders)

private:
    std::unique_ptr<TUnloaderCollection> m_previous;
};

QByteArray kindDocument(const QString &root)
{
    // The result is encoded in windows-1251, as its declaration says, and ends with a line feed,
    // so it can be compared with the raw bytes of an exported file.
    return ToWin1251(u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n"_s + root + u'\n');
}

} // namespace

TEST(DocUnloaders, LookupsFollowTheCaseRulesAndTheLastMatchWins)
{
    TUnloaderCollection registry;
    registry.Register(std::make_unique<TTestKind>(u"INSTRUCTION_TO_DELIVER"_s, u"2"_s, 126, true));
    registry.Register(
        std::make_unique<TTestKind>(u"REQUEST_FOR_STATEMENT"_s, u"1.2"_s, 140, false));
    registry.Register(
        std::make_unique<TTestKind>(u"REQUEST_FOR_STATEMENT"_s, u"FRD_07_01"_s, 140, false));
    registry.Register(
        std::make_unique<TTestKind>(u"REQUEST_FOR_STATEMENT"_s, u"1.2"_s, 141, false));
    // The registry owns the kinds, and the indexes follow the order of registration. The kind at
    // index 1 gets no pointer of its own, as later entries win over it in the lookups below.
    const TCustomDocUnloader *instruction = &registry.Items(0);
    const TCustomDocUnloader *frd = &registry.Items(2);
    const TCustomDocUnloader *lastRequest = &registry.Items(3);

    // The root matches in any case. Entries 1 and 3 both fit version 1.2, and the later one is
    // returned.
    EXPECT_EQ(registry.FindByRootVersion(u"request_for_statement"_s, u"1.2"_s), lastRequest);
    // The version is compared with case, so frd_07_01 does not find FRD_07_01.
    EXPECT_EQ(registry.FindByRootVersion(u"REQUEST_FOR_STATEMENT"_s, u"frd_07_01"_s), nullptr);
    // Descriptor 140 belongs to entries 1 and 2; again the later one wins.
    EXPECT_EQ(registry.FindByOrderDescId(140), frd);
    EXPECT_EQ(registry.FindByOrderDescId(126), instruction);
    EXPECT_EQ(registry.FindByOrderDescId(999), nullptr);

    QTemporaryDir dir;
    struct FileCase
    {
        const char *name;
        QByteArray content;
        const TCustomDocUnloader *found;
    };
    // Reading from a file is more lenient about the version's case than FindByRootVersion. A
    // version attribute goes before the child element: the second file says 2 and 1, and the kind
    // of version 2 is found. A version below another element does not count, and a broken file
    // gives null instead of an exception.
    const FileCase files[] = {
        {"version element in another case",
         "<request_for_statement><version>frd_07_01</version></request_for_statement>", frd},
        {"version attribute",
         "<Instruction_To_Deliver version=\"2\"><version>1</version>"
         "</Instruction_To_Deliver>",
         instruction},
        {"version deeper than a child",
         "<REQUEST_FOR_STATEMENT><x><version>1.2</version></x>"
         "</REQUEST_FOR_STATEMENT>",
         nullptr},
        {"not well-formed", "<REQUEST_FOR_STATEMENT><version>1.2</version>", nullptr},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + u".xml"_s);
        test::XmlWriteBytes(file, c.content);
        EXPECT_EQ(registry.FindByFile(file), c.found);
    }
    // A file that does not exist is treated like an unreadable one: null, no exception.
    EXPECT_EQ(registry.FindByFile(dir.filePath(u"missing.xml"_s)), nullptr);
}

class TypedKinds : public test::XmlWriterTest
{
protected:
    void SetUp() override
    {
        test::XmlWriterTest::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"tst_kind_body"_s,
                           u"tranzit_doc_id integer, note varchar(30), "
                           "amount decimal_text(18, 2) collate decimal, amount_text varchar(30), "
                           "op_date datetime, flag varchar(1), out_num varchar(15), "
                           "in_num varchar(15), out_date datetime, in_reg_date datetime, "
                           "add_info varchar(254)"_s);
    }
    void TearDown() override
    {
        // Reached after a skipped SetUp as well, since googletest still calls TearDown then, so
        // this call has to work without a prepared database.
        FreeCounterList();
        test::XmlWriterTest::TearDown();
    }

    // A transit document numbered number (undated when asked) with its current version; the
    // version's id.
    int AddTransit(const QString &number, bool dated = true)
    {
        // Two ids are in play: the document's doc_id and the tranzit_doc_id of its version. The
        // version's id is returned because the body rows hang on it; DocOf gives the way back. The
        // 900 is the order descriptor that the kinds of these tests are built with.
        const int doc = AddDocument(TDocType::dtTranzit, number);
        if (!dated)
            Run(u"update documents set doc_date = null where doc_id = :d"_s, {{u"d"_s, doc}});
        return AddTranzitVersion(doc, 900);
    }
    int DocOf(int tranzitDocId) const
    {
        return Value(u"select doc_id from tranzit_docs where tranzit_doc_id = :t"_s,
                     {{u"t"_s, tranzitDocId}})
            .toInt();
    }
    void AddBody(int tranzitDocId, const QString &note, const QString &addInfo)
    {
        // Only the note and the additional information vary; the other columns are fixed, so the
        // expected XML can be written once as a pattern.
        Run(u"insert into tst_kind_body (tranzit_doc_id, note, amount, amount_text, op_date, "
            "flag, out_num, in_num, out_date, in_reg_date, add_info) values (:t, :n, '12.50', "
            "'7,25', '2024-03-05 00:00:00', 'Y', 'OUT-1', 'IN-1', '2024-02-01 00:00:00', "
            "'2024-02-02 00:00:00', :a)"_s,
            {{u"t"_s, tranzitDocId}, {u"n"_s, note}, {u"a"_s, addInfo}});
    }
    // The columns of a body row, "|"-joined, dates as the database gives them back.
    QString Body(int tranzitDocId) const
    {
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(u"select * from tst_kind_body where tranzit_doc_id = :t"_s,
                                   {{u"t"_s, tranzitDocId}});
        // A missing or doubled row becomes a text such as "<0 rows>", which lets a test assert
        // that nothing was stored.
        if (row.RecordCount() != 1)
            return u"<%1 rows>"_s.arg(row.RecordCount());
        QStringList values;
        // The key tranzit_doc_id is left out on purpose of comparison: rows of two different
        // versions with the same content give the same text.
        for (const QString &column :
             {u"note"_s, u"amount"_s, u"amount_text"_s, u"op_date"_s, u"flag"_s, u"out_num"_s,
              u"in_num"_s, u"out_date"_s, u"in_reg_date"_s, u"add_info"_s})
            values << row.FieldByName(column).AsString();
        return values.join(u'|');
    }
};

TEST_P(TypedKinds, BothVersionFormsAreWrittenAndReadBack)
{
    // Both kinds share root and descriptor and differ in version and in where it is written.
    const TTestKind attributeForm(u"TEST_KIND"_s, u"2"_s, 900, true);
    const TTestKind elementForm(u"TEST_KIND"_s, u"1.1"_s, 900, false);
    const int dated = AddTransit(u"T-1"_s);
    const int undated = AddTransit(u"T-2"_s, false);
    const QString addInfo = u"<a>1</a><b x=\"y\">2</b>"_s;
    AddBody(dated, u"Заметка \"A&B\""_s, addInfo);
    AddBody(undated, u"Вторая"_s, u"просто текст < 5"_s);
    // The two marks take the note and the additional information, the only parts that differ
    // between the cases.
    const QString body = u"<note>%1</note><amount>12.50</amount><amount_text>7,25</amount_text>"
                         "<op_date>2024-03-05</op_date><flag>Yes</flag><doc_link><out_doc_num>"
                         "OUT-1</out_doc_num><in_doc_num>IN-1</in_doc_num><out_doc_date><date>"
                         "2024-02-01</date></out_doc_date><in_reg_date><date>2024-02-02</date>"
                         "</in_reg_date></doc_link><add_info>%2</add_info>"_s;
    struct Case
    {
        const TTestKind &kind;
        int version;
        QString expected;
    };
    // The undated document gets a header without a doc_date element. Additional information that
    // is well-formed markup goes into the file as elements, while plain text is escaped, so "< 5"
    // becomes "&lt; 5". The note is always escaped as text.
    const Case cases[] = {
        {attributeForm, dated,
         u"<TEST_KIND version=\"2\"><version>1</version><header><doc_num>T-1</doc_num><doc_date>"
         "<date>2024-03-01</date></doc_date></header>"_s +
             body.arg(u"Заметка \"A&amp;B\""_s, addInfo) + u"</TEST_KIND>"_s},
        {elementForm, undated,
         u"<TEST_KIND><version>1.1</version><header><doc_num>T-2</doc_num></header>"_s +
             body.arg(u"Вторая"_s, u"просто текст &lt; 5"_s) + u"</TEST_KIND>"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.Version().toStdString());
        const QString file = m_dir.filePath(u"kind.xml"_s);
        c.kind.UnloadDoc(DocOf(c.version), file);
        EXPECT_EQ(test::XmlReadBytes(file), kindDocument(c.expected));

        // The copy starts without a body row, so an equal Body() afterwards shows that LoadDoc
        // created the row and filled the listed columns.
        const int copy = AddTransit(u"C"_s);
        c.kind.LoadDoc(file, DocOf(copy), copy);
        EXPECT_EQ(Body(copy), Body(c.version));
    }
}

TEST_P(TypedKinds, ANumberHoldingSqlIsRefusedAndChangesNothing)
{
    const TTestKind kind(u"TEST_KIND"_s, u"2"_s, 900, true);
    const int target = AddTransit(u"T-1"_s);
    const QString hostile = u"0 where 1 = 1; delete from documents; --"_s;
    // The note stands before the amount and is valid, so the import has already taken a value when
    // it meets the bad number.
    const QString file =
        m_dir.writeFile(u"hostile.xml"_s, "<TEST_KIND version=\"2\"><note>n</note><amount>" +
                                              hostile.toUtf8() + "</amount></TEST_KIND>");
    const QVariant documents = Value(u"select count(*) from documents"_s);
    try {
        // The exception leaves the scope before Commit, which undoes what LoadDoc had written by
        // then. The check for "<0 rows>" below depends on this.
        TTransactionScope transaction;
        kind.LoadDoc(file, DocOf(target), target);
        transaction.Commit();
        FAIL() << "no exception";
    } catch (const EConvertError &error) {
        // The message names the element by its path from the root and quotes the refused text in
        // full.
        EXPECT_EQ(error.Message(),
                  u"Не удалось преобразовать значение тэга «TEST_KIND/amount» \"%1\" к числу"_s.arg(
                      hostile));
    }
    EXPECT_EQ(Value(u"select count(*) from documents"_s), documents);
    EXPECT_EQ(Body(target), u"<0 rows>"_s);

    // The same text for a number kept as text, on a row that exists: the row stays as it was.
    AddBody(target, u"n"_s, {});
    const QString before = Body(target);
    TXMLDocHelper doc;
    doc.LoadFromString(u"<R><amount_text>1,5' where 1 = 1 --</amount_text><amount/></R>"_s);
    // Table, key column and key value: the three parts by which the readers find the row to
    // update.
    const TBodyRow row{u"tst_kind_body"_s, u"tranzit_doc_id"_s, target};
    // The column holds text, so the database itself would accept this value; the reader has to
    // refuse it as a number.
    EXPECT_THROW(ReadNodeNumberText(doc, {}, u"amount_text"_s, row, u"amount_text"_s),
                 EConvertError);
    // An empty number writes nothing, as a missing one does.
    ReadNodeNumber(doc, {}, u"amount"_s, row, u"amount"_s);
    // The row already holds 12.50, so a null or zero written by either call would change the text
    // compared below.
    ReadNodeNumber(doc, {}, u"missing"_s, row, u"amount"_s);
    EXPECT_EQ(Body(target), before);
}

TEST_P(TypedKinds, AdditionalInformationIsStoredAsMarkupOrAsText)
{
    const TTestKind kind(u"TEST_KIND"_s, u"2"_s, 900, true);
    struct Case
    {
        QByteArray element;
        QString stored;
    };
    // An element with children is stored as markup and keeps its entities, so "2 &amp; 3" stays
    // escaped. Text alone is decoded, and twice if need be: "&amp;lt;p&amp;gt;" is "&lt;p&gt;"
    // after parsing and "<p>" when stored. An attribute of add_info itself is not kept.
    const Case cases[] = {
        {"<add_info><a>1</a><b x=\"y\">2 &amp; 3</b></add_info>",
         u"<a>1</a><b x=\"y\">2 &amp; 3</b>"_s},
        {"<add_info>A &amp; B</add_info>", u"A & B"_s},
        {"<add_info>A &amp;lt;p&amp;gt;</add_info>", u"A <p>"_s},
        {"<add_info kind=\"x\">&lt;p&gt;</add_info>", u"<p>"_s},
        {"<add_info/>", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element.toStdString());
        const int target = AddTransit(u"T"_s);
        const QString file = m_dir.writeFile(u"add_info.xml"_s, "<TEST_KIND version=\"2\">" +
                                                                    c.element + "</TEST_KIND>");
        kind.LoadDoc(file, DocOf(target), target);
        // Qt treats a null and an empty string as equal, so the empty element passes whether the
        // column holds null or an empty text.
        EXPECT_EQ(Value(u"select add_info from tst_kind_body where tranzit_doc_id = :t"_s,
                        {{u"t"_s, target}})
                      .toString(),
                  c.stored);
    }
}

TEST_P(TypedKinds, AFailedTextColumnLeavesTheTransactionUsable)
{
    const int target = AddTransit(u"T-1"_s);
    AddBody(target, u"old"_s, {});
    const TBodyRow row{u"tst_kind_body"_s, u"tranzit_doc_id"_s, target};
    {
        TTransactionScope transaction;
        // The column does not exist, yet the call returns its text instead of throwing. PostgreSQL
        // rejects further statements in a transaction after an error, so the failed write has to
        // be isolated for the next one to succeed. The length 0 leaves the text uncut.
        EXPECT_EQ(WriteColumnText(u"lost"_s, row, u"no_such_column"_s, 0), u"lost"_s);
        // The limit of 8 counts the line break as two characters: n, e, w, CR, LF, l, i, n. The
        // returned text still has the break.
        EXPECT_EQ(WriteColumnText(u"new\r\nline and more"_s, row, u"note"_s, 8), u"new\r\nlin"_s);
        transaction.Commit();
    }
    // In the stored text CR and LF have each become a blank, hence the two blanks.
    EXPECT_EQ(
        Value(u"select note from tst_kind_body where tranzit_doc_id = :t"_s, {{u"t"_s, target}}),
        u"new  lin"_s);
    // A column name becomes part of the SQL text, so one that is not a plain name is refused with
    // an exception instead of being tried.
    EXPECT_THROW(WriteColumnText(u"x"_s, row, u"note = 'x', flag"_s, 0), EArgumentError);
}

TEST_P(TypedKinds, CopyGivesTheTargetNewPersonsDocumentsAndBases)
{
    const int source = AddTransit(u"T-1"_s);
    const int target = AddTransit(u"T-2"_s);
    AddBody(source, u"src"_s, u"info"_s);
    Run(u"insert into pg_person_dtl_info (person_dtl_id, tranzit_doc_id, person_type, "
        "person_name) values (101, :s, 'D', 'Иванов'), (102, :s, 'R', 'Петров')"_s,
        {{u"s"_s, source}});
    // Documents 501 and 502 carry the same person_type as their person. Document 503 belongs to
    // person 102 too, but with type O, and must not be copied.
    Run(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_num) "
        "values (501, 101, 'D', 'P-1'), (502, 102, 'R', 'P-2'), (503, 102, 'O', 'P-3')"_s);
    Run(u"insert into pg_based_info (based_info_id, tranzit_doc_id, narrative) "
        "values (201, :s, 'договор')"_s,
        {{u"s"_s, source}});

    const TTestKind kind(u"TEST_KIND"_s, u"2"_s, 900, true);
    // The target has a version but no body, persons or bases yet; all of them come from the source
    // through this call.
    kind.InitNewDocument(source, target);

    // Body() leaves out the key, so equal texts mean equal content under two different versions.
    EXPECT_EQ(Body(target), Body(source));
    // Each copied person keeps its documents (other kinds of document stay behind) and has a
    // new id; the source keeps its own rows.
    const QString persons = u"select p.person_name || ':' || d.doc_num from pg_person_dtl_info p "
                            "inner join person_reg_docs d on d.person_id = p.person_dtl_id "
                            "where p.tranzit_doc_id = :t and p.person_dtl_id not in (101, 102) "
                            "and d.person_reg_doc_id not in (501, 502, 503) order by p.person_name"_s;
    QStringList copied;
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(persons, {{u"t"_s, target}});
        PreScan(&rows);
        while (Scan(rows))
            copied << rows.Field(0)->AsString();
    }
    // Each new person has to be joined to its own new document; a copy still pointing at the old
    // person ids would make the join return nothing.
    EXPECT_EQ(copied, QStringList({u"Иванов:P-1"_s, u"Петров:P-2"_s}));
    EXPECT_EQ(Value(u"select count(*) from pg_person_dtl_info where tranzit_doc_id = :t"_s,
                    {{u"t"_s, target}})
                  .toInt(),
              2);
    EXPECT_EQ(Value(u"select narrative from pg_based_info where tranzit_doc_id = :t "
                    "and based_info_id <> 201"_s,
                    {{u"t"_s, target}}),
              u"договор"_s);
    // Three seeded documents and two copies; a sixth would mean that 503 was copied as well.
    EXPECT_EQ(Value(u"select count(*) from person_reg_docs"_s).toInt(), 5);
    // The source must still have both persons, which shows that they were copied and not moved.
    EXPECT_EQ(Value(u"select count(*) from pg_person_dtl_info where tranzit_doc_id = :s"_s,
                    {{u"s"_s, source}})
                  .toInt(),
              2);
}

TEST_P(TypedKinds, TwoThreadsWriteThroughOneKindAtOnce)
{
    auto registry = std::make_unique<TUnloaderCollection>();
    registry->Register(std::make_unique<TTestKind>(u"TEST_KIND"_s, u"2"_s, 900, true));
    const ScopedUnloaders installed(std::move(registry));
    // The reference points into the installed registry; it holds because both threads are joined
    // before the registry is replaced.
    const TCustomDocUnloader &kind = *DocUnloaders().FindByRootVersion(u"TEST_KIND"_s, u"2"_s);

    struct Work
    {
        int docId = 0;
        QString file;
        QByteArray expected;
        int wrong = 0;
        QString failure;
    };
    Work works[2];
    for (int i = 0; i < 2; ++i) {
        const int version = AddTransit(u"T-%1"_s.arg(i));
        AddBody(version, u"заметка %1"_s.arg(i), u"<a>%1</a>"_s.arg(i));
        works[i].docId = DocOf(version);
        works[i].file = m_dir.filePath(u"thread%1.xml"_s.arg(i));
        // The expected bytes come from an export made before the threads start. The file is then
        // removed, so its old content cannot pass for a thread's result.
        kind.UnloadDoc(works[i].docId, works[i].file);
        works[i].expected = test::XmlReadBytes(works[i].file);
        ASSERT_FALSE(works[i].expected.isEmpty());
        QFile::remove(works[i].file);
    }
    // Lets both threads finish their setup before either exports, so that the twenty rounds
    // overlap.
    std::atomic<int> ready = 0;
    auto run = [&](Work &work) {
        try {
            // Qt allows a database connection to be used only in the thread that created it, so
            // each thread sets up its own data module from the connection's name.
            TWorkerDataModule module(m_db->connectionName());
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                kind.UnloadDoc(work.docId, work.file);
                if (test::XmlReadBytes(work.file) != work.expected)
                    ++work.wrong;
            }
        } catch (const std::exception &error) {
            // An exception that left the thread function would end the whole program, so its text
            // is kept for the main thread to report.
            work.failure = QString::fromUtf8(error.what());
            // Without this a thread that failed during setup would leave the other one waiting
            // forever. A failure after the first count raises ready to 3 at most with one such
            // thread, which the "less than 2" test tolerates.
            ++ready;
        }
    };
    std::thread first(run, std::ref(works[0]));
    std::thread second(run, std::ref(works[1]));
    first.join();
    second.join();
    // Each thread writes only to its own Work, and the results are read after the joins, so no
    // lock is needed.
    for (const Work &work : works) {
        EXPECT_EQ(work.failure, QString());
        EXPECT_EQ(work.wrong, 0);
    }
}

TEST_P(TypedKinds, DocToXMLFileFindsTheKindByRootAndVersion)
{
    auto registry = std::make_unique<TUnloaderCollection>();
    // The template registered below names the root in lower case, and the lookup still has to
    // reach TEST_KIND.
    registry->Register(std::make_unique<TTestKind>(u"TEST_KIND"_s, u"1.1"_s, 900, false));
    registry->Register(std::make_unique<TTestKind>(u"TEST_KIND"_s, u"2"_s, 900, true));
    const ScopedUnloaders installed(std::move(registry));
    AddTemplate(7, u"test_kind"_s, u"1.1"_s, 1, u"doc_unloader"_s);
    AddDescriptor(900, u"4RESTR02"_s, 7);
    const int plain = AddTransit(u"T-1"_s);
    const int versioned = AddTransit(u"T-2"_s);
    AddBody(plain, u"a"_s, {});
    AddBody(versioned, u"b"_s, {});
    // The second document's version names a schema of version 2.
    Run(u"insert into xml_schemas (xml_schema_id, description, version) values (8, 's', '2')"_s);
    // Ties descriptor 900 to schema 8. A document pointing at version 80 then takes version 2 from
    // the schema, while one without it takes 1.1 from template 7.
    Run(u"insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) "
        "values (80, 900, 8)"_s);
    Run(u"update tranzit_docs set doc_version_id = 80 where tranzit_doc_id = :t"_s,
        {{u"t"_s, versioned}});

    const QString file = m_dir.filePath(u"typed.xml"_s);
    DocToXMLFile(DocOf(plain), file, false);
    EXPECT_TRUE(test::XmlReadBytes(file).contains("<TEST_KIND><version>1.1</version>"));
    DocToXMLFile(DocOf(versioned), file, false);
    EXPECT_TRUE(test::XmlReadBytes(file).contains("<TEST_KIND version=\"2\"><version>1</version>"));

    // No kind is registered for version 3. The export has to fail with a message and not fall back
    // to the template's 1.1, which would write the document in the wrong form.
    Run(u"update xml_schemas set version = '3' where xml_schema_id = 8"_s);
    try {
        DocToXMLFile(DocOf(versioned), file, false);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"DocToXMLFile: Не найден экспортер документа."_s);
    }
}

// Runs the TypedKinds tests once for each database; the registry lookups above are a plain TEST
// and need none.
INSTANTIATE_TEST_SUITE_P(BothKinds, TypedKinds,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
