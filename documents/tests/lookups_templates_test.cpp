/*
 * Checks that stored print templates, XSD schemas and help pages reach the disk byte for byte, and
 * what happens when one is missing or its file cannot be written. The fixture links one order
 * through its descriptor and one transit document through its version to different bodies, so a
 * wrong path through the tables yields the wrong bytes. Output goes to a temporary folder, where
 * the tests read the files back and also check that failed calls leave none behind. The suite runs
 * on SQLite and on PostgreSQL.
 */
#include "lookups_database_test.h"

#include <documents/lookups/stored_templates.h>
#include <documents/store/doc_orders.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The marker for a file that cannot be opened differs from an empty array, so a missing file is
// not mistaken for an empty one.
static QByteArray lookupsReadFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Bodies with what a text round trip would spoil: NUL, bytes above 0x7F, CR LF.
static QByteArray lookupsBody(const char *tag)
{
    // The length is explicit because the literal begins with a NUL, where a plain C string would
    // end. The 8 bytes are the seven written ones and the literal's closing NUL. The tag at both
    // ends shows up a body cut short or mixed up: "css" gives 3 + 8 + 3 = 14 bytes.
    return QByteArray(tag) + QByteArray("\x00\r\n\xff\xfe\xd0\xb0", 8) + QByteArray(tag);
}

class LookupsTemplates : public LookupsTest
{
protected:
    void SetUp() override
    {
        LookupsTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_TRUE(m_out.isValid());
        m_order = AddOrder(u"01"_s);
        m_tranzit = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
        // The 12 is the document version that the rpt_rel_od and doc_versions rows below refer to;
        // without it the transit document would have neither template nor schema.
        AddTranzitRow(m_tranzit, u"2LISTRU"_s, 12);
        // Template 2 has no style sheet, which is the case where only one of the two files may be
        // written.
        Exec(u"insert into rpt_templates (print_form_id, rpt_template, css_template) values "
             "(1, :r1, :c1), (2, :r2, null), (3, :r3, :c3)"_s,
             {{u"r1"_s, lookupsBody("order")},
              {u"c1"_s, lookupsBody("css")},
              {u"r2"_s, lookupsBody("version")},
              {u"r3"_s, lookupsBody("old")},
              {u"c3"_s, lookupsBody("oldcss")}});
        // The inactive row comes first: only the active one may be written.
        Exec(u"insert into rpt_rel_od (order_desc_id, print_form_id, isactive, doc_version_id) "
             "values (:od, 3, 'N', null), (:od, 1, 'Y', null), (null, 2, 'Y', 12)"_s,
             {{u"od"_s, Descriptor(u"01"_s)}});
        // Schema 5 is reached through document version 12 and schema 6 through the descriptor of
        // order type 01, so each kind of reference has a body of its own.
        Exec(u"insert into xml_schemas (xml_schema_id, xml_schema, version, schema_type) "
             "values (5, :x5, '2.1', 'LIST'), (6, :x6, '1.0', 'ORD')"_s,
             {{u"x5"_s, lookupsBody("xsd5")}, {u"x6"_s, lookupsBody("xsd6")}});
        Exec(u"insert into doc_versions (doc_version_id, xml_schema_id) values (12, 5)"_s);
        Exec(u"update order_descriptors set xml_schema_id = 6 where order_desc_id = :od"_s,
             {{u"od"_s, Descriptor(u"01"_s)}});
    }

    QString Out(const QString &name) const { return m_out.filePath(name); }

    // The folder and what the test wrote there are removed when the fixture object is destroyed.
    QTemporaryDir m_out;
    int m_order = 0;
    int m_tranzit = 0;
};

TEST_P(LookupsTemplates, PrintTemplatesOfTheActiveRowAreWrittenByteExact)
{
    SaveDocPrintTemplate(m_order, Out(u"order.xsl"_s), Out(u"order.css"_s));
    EXPECT_EQ(lookupsReadFile(Out(u"order.xsl"_s)), lookupsBody("order"));
    EXPECT_EQ(lookupsReadFile(Out(u"order.css"_s)), lookupsBody("css"));

    // A version's template without a style sheet leaves the style-sheet file unmade; without
    // a style-sheet name none is written.
    SaveDocPrintTemplate(m_tranzit, Out(u"version.xsl"_s), Out(u"version.css"_s));
    EXPECT_EQ(lookupsReadFile(Out(u"version.xsl"_s)), lookupsBody("version"));
    EXPECT_FALSE(QFile::exists(Out(u"version.css"_s)));
    SaveDocPrintTemplate(m_order, Out(u"again.xsl"_s), QString());
    // The four are order.xsl, order.css, version.xsl and again.xsl; a fifth would be a style sheet
    // nobody asked for.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files).size(), 4);

    // A shorter body replaces a longer file whole.
    {
        QFile file(Out(u"long.xsl"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    // The body is 5 + 8 + 5 = 18 bytes against 4096 in the file, so writing without truncation
    // would leave a tail of x.
    SaveDocPrintTemplate(m_order, Out(u"long.xsl"_s), QString());
    EXPECT_EQ(lookupsReadFile(Out(u"long.xsl"_s)), lookupsBody("order"));
}

TEST_P(LookupsTemplates, PrintTemplateFailuresSayWhatToDo)
{
    // No rpt_rel_od row names the descriptor of type 02, so there is no template to find.
    const int bare = AddOrder(u"02"_s);
    try {
        SaveDocPrintTemplate(bare, Out(u"x.xsl"_s), QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Отсутствует шаблон печатной формы для документа."_s);
    }
    EXPECT_FALSE(QFile::exists(Out(u"x.xsl"_s)));

    // A folder in the way stands for a file the viewer holds open.
    ASSERT_TRUE(QDir(m_out.path()).mkdir(u"open.xsl"_s));
    try {
        SaveDocPrintTemplate(m_order, Out(u"open.xsl"_s), QString());
        ADD_FAILURE() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Печатная форма уже открыта. Закройте печатную "
                                           "форму и попробуйте ещё раз.\n"_s))
            << e.Message().toStdString();
        // The fixed text is 74 characters with its line break; more than 80 means that the cause
        // of the failure follows it.
        EXPECT_GT(e.Message().size(), 80);
    }
}

TEST_P(LookupsTemplates, XsdSchemasOfVersionsAndDescriptors)
{
    SaveXsdSchemaToFile(GetDocDescriptorRef(m_tranzit), Out(u"v.xsd"_s));
    EXPECT_EQ(lookupsReadFile(Out(u"v.xsd"_s)), lookupsBody("xsd5"));
    SaveXsdSchemaToFile(GetDocDescriptorRef(m_order), Out(u"o.xsd"_s));
    EXPECT_EQ(lookupsReadFile(Out(u"o.xsd"_s)), lookupsBody("xsd6"));

    // The same id read as the other kind of reference finds nothing.
    const TDocDescriptorRef missing[] = {{true, Descriptor(u"01"_s)}, {false, 12}};
    // Swapping only the kind shows that IsVersion picks the table to search: 12 exists as a
    // version but not as a descriptor. The check after the loop makes sure neither failure left a
    // file.
    for (const TDocDescriptorRef &ref : missing) {
        SCOPED_TRACE(ref.IsVersion);
        try {
            SaveXsdSchemaToFile(ref, Out(u"none.xsd"_s));
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), u"Не определена xsd-схема."_s);
        }
    }
    EXPECT_FALSE(QFile::exists(Out(u"none.xsd"_s)));
}

TEST_P(LookupsTemplates, TranzitSchemaFactsOrEmpty)
{
    EXPECT_EQ(GetTranzitDocSchemaVersion(m_tranzit), u"2.1"_s);
    EXPECT_EQ(GetTranzitDocSchemaType(m_tranzit), u"LIST"_s);
    const int unversioned = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    AddTranzitRow(unversioned, u"2LISTRU"_s, 0);
    // A transit document without a version, a document that is not transit and an id with no
    // document at all must give empty answers, not exceptions.
    for (const int doc : {unversioned, m_order, 999999}) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(GetTranzitDocSchemaVersion(doc), QString());
        EXPECT_EQ(GetTranzitDocSchemaType(doc), QString());
    }
}

TEST_P(LookupsTemplates, HelpPagesGoToNewFilesInTheTempFolder)
{
    const QString folder = Out(u"tmp/sub"_s);
    // The folder does not exist yet, and neither does its parent, so the first page that is found
    // has to create both.
    SettingsStore()->SetStr(u"TempDir"_s, folder);
    Exec(u"insert into help_files (help_id, help_file) values ('BIG_SIZE', :b)"_s,
         {{u"b"_s, lookupsBody("help")}});

    EXPECT_EQ(SaveHelpFileToTemp(u"NONE"_s), QString());
    // An unknown page is noticed before anything is created on disk.
    EXPECT_FALSE(QDir(folder).exists());
    // A quote in the id is a value, not SQL.
    EXPECT_EQ(SaveHelpFileToTemp(u"x' or '1'='1"_s), QString());

    const QString first = SaveHelpFileToTemp(u"BIG_SIZE"_s);
    EXPECT_EQ(QFileInfo(first).absoluteFilePath(), QDir(folder).absoluteFilePath(u"help.htm"_s));
    EXPECT_EQ(lookupsReadFile(first), lookupsBody("help"));

    // A page another window still shows is never written over.
    {
        QFile shown(first);
        ASSERT_TRUE(shown.open(QIODevice::WriteOnly));
        shown.write("shown");
    }
    const QString second = SaveHelpFileToTemp(u"BIG_SIZE"_s);
    EXPECT_EQ(QFileInfo(second).fileName(), u"help-1.htm"_s);
    EXPECT_EQ(lookupsReadFile(second), lookupsBody("help"));
    EXPECT_EQ(lookupsReadFile(first), QByteArray("shown"));
    // With help.htm and help-1.htm both taken, a third call has to find yet another name.
    EXPECT_NE(SaveHelpFileToTemp(u"BIG_SIZE"_s), second);
}

INSTANTIATE_TEST_SUITE_P(Db, LookupsTemplates,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
