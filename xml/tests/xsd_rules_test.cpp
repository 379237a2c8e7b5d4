/*
 * Checks how TXSDRuler combines an XSD schema, a mapping stored in the database and the fields of
 * a form into required, optional and forbidden checks. The fixture stores zipped schemas,
 * descriptors and mapping rows, then builds a page of line edits bound to a one-row dataset. A
 * test builds a ruler over that page, sets edit texts and calls FillCheckCollection, which takes
 * in the current values and also sets the frames' block states, so it has to run again after each
 * change. The last test writes the values held by the schema items as a document and lets xmllint
 * confirm the checks.
 */
#include <xml/widgets/checks/xsd_rules.h>

#include "xml_test_support.h"

#include <foundation/data/memory_dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/forms/frame_base.h>

#include <tests/support/test_databases.h>

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// An order form: its number, a note, a field that must stay out (OLD), an optional payer with a
// required name and a required address (a choice of identity documents as its whole content
// model), and a choice between an account and a card.
const char16_t kOrderXsd[] =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"ORDER\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"NUM\" type=\"xs:string\"/>"
    "<xs:element name=\"NOTE\" type=\"xs:string\" minOccurs=\"0\"/>"
    "<xs:element name=\"OLD\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"0\"/>"
    "<xs:element name=\"PAYER\" type=\"Party\" minOccurs=\"0\"/>"
    "<xs:choice>"
    "<xs:element name=\"ACCOUNT\" type=\"xs:string\"/>"
    "<xs:element name=\"CARD\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"NUMBER\" type=\"xs:string\"/>"
    "<xs:element name=\"EXP\" type=\"xs:string\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:choice>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:complexType name=\"Party\"><xs:sequence>"
    "<xs:element name=\"NAME\" type=\"xs:string\"/>"
    "<xs:element name=\"INN\" type=\"xs:string\" minOccurs=\"0\"/>"
    "<xs:element name=\"ADDRESS\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"CITY\" type=\"xs:string\"/>"
    "<xs:element name=\"STREET\" type=\"xs:string\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:element name=\"ID\" minOccurs=\"0\"><xs:complexType><xs:choice>"
    "<xs:element name=\"PASSPORT\" type=\"xs:string\"/>"
    "<xs:element name=\"OGRN\" type=\"xs:string\"/>"
    "</xs:choice></xs:complexType></xs:element>"
    "</xs:sequence></xs:complexType>"
    "</xs:schema>";

// The page's fields: name and the frame that holds its edit ("" on the page itself).
const std::pair<const char *, const char *> kFields[] = {
    {"num", ""},
    {"note", ""},
    {"old", "frOld"},
    {"payer_name", "frPayer"},
    {"payer_inn", "frPayer"},
    {"city", "frAddress"},
    {"street", "frAddress"},
    {"passport", "frPayer"},
    {"ogrn", "frPayer"},
    {"account", ""},
    {"card_number", ""},
    {"card_exp", ""},
    {"ghost", ""},
};

// Descriptor 9001's mapping, one row per field or block, paths with either separator.
const char16_t kMapping[] =
    u"insert into xmlpath_rel_field (order_desc_id, xml_path, field_name, table_name, "
    "frame_name, caption) values "
    "(9001, 'NUM', 'num', 't', '', 'Номер'), "
    "(9001, 'NOTE', 'note', 't', '', 'Примечание'), "
    "(9001, 'OLD', 'old', 't', 'frOld', 'Старое'), "
    "(9001, 'OLD', 'block', 't', 'frOld', 'Блок старого'), "
    "(9001, 'PAYER', 'block', 't', 'frPayer', 'Плательщик'), "
    "(9001, 'PAYER/NAME', 'payer_name', 't', 'frPayer', 'Имя'), "
    "(9001, 'PAYER\\INN', 'payer_inn', 't', 'frPayer', 'ИНН'), "
    "(9001, 'PAYER/ADDRESS', 'block', 't', 'frAddress', 'Адрес'), "
    "(9001, '/PAYER/ADDRESS/CITY', 'city', 't', 'frAddress', 'Город'), "
    "(9001, 'PAYER/ADDRESS/STREET', 'street', 't', '', 'Улица'), "
    "(9001, 'PAYER/ID/PASSPORT', 'passport', 't', '', 'Паспорт'), "
    "(9001, 'PAYER/ID/OGRN', 'ogrn', 't', '', 'ОГРН'), "
    "(9001, 'ACCOUNT', 'account', 't', '', 'Счет'), "
    "(9001, 'CARD/NUMBER', 'card_number', 't', '', 'Карта'), "
    "(9001, 'CARD/EXP', 'card_exp', 't', '', 'Срок'), "
    "(9001, 'NOWHERE/GHOST', 'ghost', 't', '', 'Призрак')";

// Holds the database rows, the page and its data for one test. Descriptor 9001 is the complete
// case; the other descriptors each lack or spoil one thing that a ruler needs.
class XSDRules : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        const QString xsdFile = m_dir.filePath(u"order.xsd"_s);
        // The schema is written to disk for two uses: it is zipped into the database for the
        // ruler, and validate hands the plain file to xmllint.
        test::XmlWriteBytes(xsdFile, QString::fromUtf16(kOrderXsd).toUtf8());
        const QString badFile = m_dir.filePath(u"bad.xsd"_s);
        // Well-formed XML that is not a schema, so descriptor 9007 gets past unpacking and fails
        // at the schema itself.
        test::XmlWriteBytes(badFile, "<a/>");

        // Type and version are what these rows share with xsd_templates. Descriptor 9001, for
        // instance, has schema 77, which is version 1.0, and that version's body is the zipped
        // order.xsd.
        exec(u"insert into xml_schemas (xml_schema_id, version, schema_type) values "
             "(77, '1.0', 'RZQ'), (78, '2.0', 'RZQ'), (79, '3.0', 'RZQ')"_s);
        // 9002 has no schema, 9003 no mapping, 9004 and 9005 map what the page lacks, 9006's
        // template is no archive, 9007's is no schema.
        exec(u"insert into order_descriptors (order_desc_id, xml_schema_id) values "
             "(9001, 77), (9002, null), (9003, 77), (9004, 77), (9005, 77), (9006, 78), "
             "(9007, 79)"_s);
        insertTemplate(u"1.0"_s, ZipFileToBytes(xsdFile));
        // The text is stored where an archive is expected, which makes descriptor 9006 fail while
        // unpacking.
        insertTemplate(u"2.0"_s, "not an archive");
        insertTemplate(u"3.0"_s, ZipFileToBytes(badFile));
        exec(QString::fromUtf16(kMapping));
        exec(u"insert into xmlpath_rel_field (order_desc_id, xml_path, field_name, frame_name, "
             "caption) values (9004, 'NUM', 'absent', '', 'x'), "
             "(9005, 'PAYER', 'block', 'frNone', 'x'), (9006, 'NUM', 'num', '', 'x'), "
             "(9007, 'NUM', 'num', '', 'x')"_s);
        // Rows of the owner lists, without a descriptor, are not a form's mapping.
        exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
             "('NUM', 'other', 'ol_shareholders')"_s);
        buildPage();
    }

    // Recipient NDC and form F01 are fixed for each template, which is why a ruler asked for
    // recipient XYZ finds none.
    void insertTemplate(const QString &version, const QByteArray &body)
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"insert into xsd_templates (dc, form_code, schema_type, version, body) "
                      "values ('NDC', 'F01', 'RZQ', :v, :b)"_s);
        query.bindValue(u":v"_s, version);
        query.bindValue(u":b"_s, body);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // The page: an edit per field, bound to a one-row dataset, inside its frame.
    void buildPage()
    {
        m_page.setObjectName(u"pgOrder"_s);
        // The fields have to exist before the row is appended and before the edits are bound to
        // them by name.
        for (const auto &[field, frame] : kFields)
            m_set.AddField(QString::fromLatin1(field), TFieldType::String, 40);
        m_set.AppendRecord({});
        // The frames nest as the schema does, with the address inside the payer. Their object
        // names repeat the mapping's frame_name values, the names by which a block is identified.
        auto *payer = new TFrameBaseTypeF(&m_page);
        payer->setObjectName(u"frPayer"_s);
        auto *address = new TFrameBaseTypeF(payer);
        address->setObjectName(u"frAddress"_s);
        auto *old = new TFrameBaseTypeF(&m_page);
        old->setObjectName(u"frOld"_s);
        m_frames = {{u"frPayer"_s, payer}, {u"frAddress"_s, address}, {u"frOld"_s, old}};
        for (const auto &[field, frame] : kFields) {
            // An empty frame name puts the edit on the page itself. A name absent from m_frames
            // would give a null parent and so an edit outside the page, so a new frame must be
            // added to m_frames before kFields refers to it.
            QWidget *parent = *frame ? m_frames.value(QString::fromLatin1(frame)) : &m_page;
            auto *edit = new QLineEdit(parent);
            m_binder.Bind(edit, QString::fromLatin1(field));
            m_edits.insert(QString::fromLatin1(field), edit);
        }
    }

    // Names must come from kFields, since an unknown one yields a null edit that is then
    // dereferenced.
    void fill(const QStringList &fields, const QString &text = u"v"_s)
    {
        for (const QString &field : fields)
            m_edits.value(field)->setText(text);
    }

    // "field=kind" per field check and "frame=mode" per block check, in rule order.
    static QString checksOf(const TCheckCollection &checks)
    {
        QStringList out;
        // A field check reads like "city=3" and a block check like "[Адрес]=1", with the caption
        // in brackets. A check of neither type would be left out of the text.
        for (int i = 0; i < checks.Count(); ++i) {
            if (const auto *field = dynamic_cast<const TCustomCheckItem *>(&checks.GetItem(i)))
                out << u"%1=%2"_s.arg(field->FieldName).arg(int(field->Kind));
            else if (const auto *block =
                         dynamic_cast<const TFormBlockCheckItem *>(&checks.GetItem(i)))
                out << u"[%1]=%2"_s.arg(block->BlockCaption).arg(block->Mode);
        }
        return out.join(u' ');
    }

    // The document the page's values make: every element in schema order that holds a value
    // or something filled below it.
    static void writeItem(const TXSDItem &item, QString &xml)
    {
        // An item that is not an element has no tag of its own; its children are written in its
        // place, which keeps the schema's order.
        if (item.Kind != TXSDItemKind::Element) {
            for (const auto &child : item.Children())
                writeItem(*child, xml);
            return;
        }
        // An element whose parent has no parent is the root and is written even when empty. Below
        // it, with only payer_inn filled, NUM is left out while PAYER is written, because INN
        // beneath it has a value.
        if (item.Parent()->Parent() != nullptr && item.Value.isEmpty() &&
            !item.HasFilledDescendant())
            return;
        // The value goes in unescaped, so texts used with validate must not contain markup
        // characters; the tests use "v".
        xml += u'<' + item.Name + u'>' + item.Value;
        for (const auto &child : item.Children())
            writeItem(*child, xml);
        xml += u"</"_s + item.Name + u'>';
    }

    // Whether xmllint accepts the document of the ruler's current values against the schema.
    test::XmlToolResult validate(const TXSDRuler &ruler)
    {
        // The values come from the ruler's schema items and not from the edits.
        // FillCheckCollection must therefore have run since the last change, or an outdated
        // document is judged.
        QString xml;
        writeItem(*ruler.Schema().FindItem(u"ORDER"_s, {}), xml);
        const QString docFile = m_dir.filePath(u"order.xml"_s);
        test::XmlWriteBytes(docFile, xml.toUtf8());
        return test::RunXmlTool(
            u"xmllint"_s, {u"--noout"_s, u"--schema"_s, m_dir.filePath(u"order.xsd"_s), docFile});
    }

    QTemporaryDir m_dir;
    QWidget m_page;
    TMemoryDataSet m_set;
    // Declared after the page and the dataset, so it is destroyed before both. The two hashes
    // below only point to widgets, which belong to the page.
    TFieldBinder m_binder{&m_set};
    QHash<QString, QWidget *> m_frames;
    QHash<QString, QLineEdit *> m_edits;
};

// These failures leave a ruler that exists but is empty and explains itself through LastError,
// unlike the ones in the next test, which throw from the constructor.
TEST_P(XSDRules, WhyARulerHasNoRules)
{
    struct Case
    {
        int descId;
        const char *dc;
        QString error;
    };
    const QString noTemplate = u"Система не может проверить обязательность полей. Отсутствует "
                               "шаблон формы F01 для получателя %1"_s;
    // A descriptor without a schema, a recipient without a template and a descriptor that has no
    // row end in the same message; only the recipient's name differs.
    const Case cases[] = {
        {9002, "NDC", noTemplate.arg(u"NDC"_s)},
        {9001, "XYZ", noTemplate.arg(u"XYZ"_s)},
        {9999, "NDC", noTemplate.arg(u"NDC"_s)},
        {9003, "NDC",
         u"Система не может проверить обязательность полей. Не найдено соответствие между "
         "полями форм и xsd-форматом документа [F01 для получателя NDC]"_s},
        {9007, "NDC",
         u"Система не может проверить обязательность полей. Требуется установка xml-парсера "
         "(MSXML 4.0)"_s},
        {9001, "NDC", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descId);
        TXSDRuler ruler(c.descId, &m_page, u"ORDER"_s, u"F01"_s, QString::fromLatin1(c.dc));
        EXPECT_EQ(ruler.LastError(), c.error);
        // Error text, IsEmpty and the number of checks have to agree: an empty ruler accepts
        // FillCheckCollection and adds nothing, while the good one adds something.
        EXPECT_EQ(ruler.IsEmpty(), !c.error.isEmpty());
        TCheckCollection checks;
        ruler.FillCheckCollection(checks);
        EXPECT_EQ(checks.Count() == 0, ruler.IsEmpty());
    }
}

// A mapping that names a field or frame missing from the page, or a body that can't be unpacked,
// stops construction with an exception. The first two messages name the page, the missing item and
// the schema node.
TEST_P(XSDRules, WhatTheRulerRefusesToBuild)
{
    struct Case
    {
        int descId;
        QString message; // empty: the unpacking's own error
    };
    const Case cases[] = {
        {9004, u"На форме \"pgOrder\" не нашлось поля \"absent\" для ноды \"NUM\""_s},
        {9005, u"На форме \"pgOrder\" не нашлось блока \"frNone\" для ноды \"PAYER\""_s},
        {9006, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descId);
        try {
            TXSDRuler ruler(c.descId, &m_page, u"ORDER"_s, u"F01"_s, u"NDC"_s);
            ADD_FAILURE() << "built";
        } catch (const EZipError &) {
            // Only the case without a message, descriptor 9006, may end here.
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

// One ruler serves every case, so the checks must follow the values of the moment and carry
// nothing over from an earlier call.
TEST_P(XSDRules, ChecksFollowWhatIsFilled)
{
    TXSDRuler ruler(9001, &m_page, u"ORDER"_s, u"F01"_s, u"NDC"_s);
    ASSERT_FALSE(ruler.IsEmpty()) << ruler.LastError().toStdString();
    struct Case
    {
        const char *what;
        QStringList filled;
        QString checks;      // kinds: 0 required, 2 must be empty, 3 marked; block modes 1, 2, 0
        QString frameStates; // frPayer, frAddress, frOld
    };
    // The order is that of the path texts. City comes first because its path starts with a slash,
    // which sorts before letters, and payer_inn comes last because its backslash sorts after the
    // slash in PAYER/NAME. NUM is required from the start, OLD is barred by maxOccurs 0, and ghost
    // must stay empty because the schema has no such path. Filling payer_inn makes PAYER present,
    // which turns name, city and street from 3 to 0 and the address block from 0 to 1. INN itself
    // is optional and stays 3.
    const Case cases[] = {
        {"nothing filled",
         {},
         u"city=3 account=3 card_exp=3 card_number=3 note=3 ghost=2 num=0 [Блок старого]=2 "
         "old=2 [Плательщик]=0 [Адрес]=0 street=3 ogrn=3 passport=3 payer_name=3 "
         "payer_inn=3"_s,
         u"0 0 2"_s},
        {"the payer's optional field makes the payer, its name and its address required",
         {u"payer_inn"_s},
         u"city=0 account=3 card_exp=3 card_number=3 note=3 ghost=2 num=0 [Блок старого]=2 "
         "old=2 [Плательщик]=0 [Адрес]=1 street=0 ogrn=3 passport=3 payer_name=0 "
         "payer_inn=3"_s,
         u"0 1 2"_s},
        {"one alternative chosen: all it holds is required, the other stays optional",
         {u"card_number"_s, u"passport"_s},
         u"city=0 account=3 card_exp=0 card_number=0 note=3 ghost=2 num=0 [Блок старого]=2 "
         "old=2 [Плательщик]=0 [Адрес]=1 street=0 ogrn=3 passport=3 payer_name=0 "
         "payer_inn=3"_s,
         u"0 1 2"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (QLineEdit *edit : m_edits)
            edit->clear();
        fill(c.filled);
        TCheckCollection checks;
        ruler.FillCheckCollection(checks);
        EXPECT_EQ(checksOf(checks), c.checks);
        QStringList states;
        // The states repeat the block modes in the checks: with a payer value filled, the payer
        // gives 0, the address 1 and the old block 2. The cast holds because buildPage puts only
        // TFrameBaseTypeF objects into m_frames.
        for (const QString &frame : {u"frPayer"_s, u"frAddress"_s, u"frOld"_s})
            states << QString::number(
                static_cast<TFrameBaseTypeF *>(m_frames.value(frame))->BlockState());
        EXPECT_EQ(states.join(u' '), c.frameStates);
    }
    // Captions and frames come from the mapping; the rules are in the mapping's key order.
    TCheckCollection checks;
    ruler.FillCheckCollection(checks);
    const auto &city = dynamic_cast<const TCustomCheckItem &>(checks.GetItem(0));
    EXPECT_EQ(city.Caption, u"Город"_s);
    EXPECT_EQ(city.FrameName, u"frAddress"_s);
    // Rules and checks share one order, so index 0 is city in both; its control is the very edit
    // bound to that field.
    EXPECT_EQ(ruler.Rules()->GetItem(0).Control, m_edits.value(u"city"_s));
    EXPECT_EQ(ruler.Rules()->GetItem(5).FieldName, u"ghost"_s);
    // The ghost rule is kept although its path leads nowhere in the schema. Its SchemaItem is
    // null, so code that walks the rules must test for that.
    EXPECT_EQ(ruler.Rules()->GetItem(5).SchemaItem, nullptr);
}

// A clerk fills what the checks require (after choosing the card and giving the payer's INN)
// until nothing more is required: the document validates. Any one required field emptied, it
// does not.
TEST_P(XSDRules, ADocumentFilledAsRequiredValidates)
{
    TXSDRuler ruler(9001, &m_page, u"ORDER"_s, u"F01"_s, u"NDC"_s);
    ASSERT_FALSE(ruler.IsEmpty()) << ruler.LastError().toStdString();
    // The INN brings the optional payer into the document, the card number picks the card over the
    // account, and OGRN picks one of the two identity documents.
    fill({u"payer_inn"_s, u"card_number"_s, u"ogrn"_s});
    QStringList required;
    // Filling one field can make others required, so the checks are computed again until a pass
    // fills nothing. Only empty edits are filled, so the loop ends, and the list then holds the
    // names from that last pass.
    for (bool changed = true; changed;) {
        changed = false;
        TCheckCollection checks;
        ruler.FillCheckCollection(checks);
        required.clear();
        for (int i = 0; i < checks.Count(); ++i) {
            const auto *check = dynamic_cast<const TCustomCheckItem *>(&checks.GetItem(i));
            // Block checks fail the cast and have no field to fill; field checks of other kinds
            // are left as they are.
            if (check == nullptr || check->Kind != TCheckKind::ckRequired)
                continue;
            required << check->FieldName;
            QLineEdit *edit = m_edits.value(check->FieldName);
            if (edit->text().isEmpty()) {
                edit->setText(u"v"_s);
                changed = true;
            }
        }
    }
    // The names stand in rule order. payer_inn and ogrn are missing although they are filled,
    // because a value in an optional field does not make that field required.
    EXPECT_EQ(required.join(u' '), u"city card_exp card_number num street payer_name"_s);
    TCheckCollection checks;
    ruler.FillCheckCollection(checks);
    const test::XmlToolResult valid = validate(ruler);
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();

    // One field at a time is emptied and then restored, so a rejection can only come from that
    // field. Without city, for example, ADDRESS holds just STREET, which the schema refuses.
    for (const QString &field : required) {
        SCOPED_TRACE(field.toStdString());
        m_edits.value(field)->clear();
        // Called to carry the emptied edit over to the schema items that validate reads; the
        // checks it collects are not looked at.
        ruler.FillCheckCollection(checks);
        EXPECT_NE(validate(ruler).ExitCode, 0);
        m_edits.value(field)->setText(u"v"_s);
    }
    // Shows that the loop put everything back and that the rejections came from the emptied fields
    // alone.
    ruler.FillCheckCollection(checks);
    EXPECT_EQ(validate(ruler).ExitCode, 0);
}

// Runs each test of the fixture once per database kind, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, XSDRules,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
