/*
 * Checks how file references in an update are replaced by the content of the files they name. The
 * tests write out/update.xml with made-up tables, run Prepare on it and look at the same file
 * again. A good update has its ft_fileref fields turned into ft_blob, with the packed file as the
 * value. An update without such fields, or with a file that cannot be taken, must keep every byte.
 */
#include <exchange/dictionary/auto_ie_exception.h>
#include <exchange/dictionary/update_xml_preparer.h>

#include <documents/blob/blob_fields.h>
#include <tests/support/temp_program_dir.h>
#include <xml/xml_doc_helper.h>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// One table_update: its display name, the field types and the rows' values.
static QString uxpTable(const QString &comments, const QStringList &types,
                        const QList<QStringList> &rows)
{
    // Names, types and values go into the XML unescaped, so they must hold no markup.
    QString xml = u"<table_update><table_header><table_name comments='%1'>t</table_name>"
                  u"<field_defs>"_s.arg(comments);
    for (const QString &type : types)
        xml += u"<field field_type='%1'>f</field>"_s.arg(type);
    xml += u"</field_defs></table_header>"_s;
    for (const QStringList &row : rows) {
        xml += u"<table_record>"_s;
        for (const QString &value : row)
            xml += u"<field_value>%1</field_value>"_s.arg(value);
        xml += u"</table_record>"_s;
    }
    return xml + u"</table_update>"_s;
}

// Single quotes and the blank before "?>" are what a save would rewrite, so unchanged bytes
// mean the file was not written.
static QByteArray uxpUpdate(const QStringList &tables)
{
    return (u"<?xml version='1.0' encoding='UTF-8' ?>\n<UPDATE><header><release_date>"
            u"01.02.2024 10:00:00</release_date></header><data_update>"_s +
            tables.join(QString()) + u"</data_update></UPDATE>\n"_s)
        .toUtf8();
}

class UpdateXmlPreparer : public ::testing::Test
{
protected:
    QString write(const QByteArray &xml) const { return m_dir.writeFile(u"out/update.xml"_s, xml); }
    // The text the file at fieldValue (1-based, document order) holds after preparing.
    QByteArray unpacked(const QString &fileName, int fieldValue) const
    {
        TXMLDocHelper doc;
        doc.SetValidateOnParse(false);
        doc.LoadFromFile(fileName, true);
        QStringList texts;
        // A lambda declared with auto cannot call itself by name, so it takes itself as the first
        // argument. The walk is depth first and gives the field values of all tables in document
        // order: in the first test the values 1, a.pdf and b.pdf have the positions 1, 2 and 3.
        const auto collect = [&texts](const auto &self, TXMLNode parent) -> void {
            for (TXMLNode child = parent.FirstChildElement(); child;
                 child = child.NextSiblingElement()) {
                if (child.NodeName() == u"field_value"_s)
                    texts.append(child.Text());
                self(self, child);
            }
        };
        collect(collect, doc.GetDocumentElement());
        const QString target = m_dir.filePath(u"unpacked.bin"_s);
        UnzipSingleFile(texts.at(fieldValue - 1), target, true);
        return m_dir.readFile(u"unpacked.bin"_s);
    }

    test::TempProgramDir m_dir;
};

TEST_F(UpdateXmlPreparer, EmbedsTheFilesOfEveryFileColumn)
{
    m_dir.writeFile(u"out/a.pdf"_s, "first file");
    m_dir.writeFile(u"out/b.pdf"_s, "second file");
    // One type is written in capitals, so both spellings, FT_FILEREF and ft_fileref, have to be
    // recognised and replaced.
    const QString update = write(uxpUpdate(
        {uxpTable(u"Бланки"_s, {u"ft_string"_s, u"FT_FILEREF"_s}, {{u"1"_s, u"a.pdf"_s}}),
         uxpTable(u"Формы"_s, {u"ft_fileref"_s}, {{u"b.pdf"_s}})}));
    TUpdateXMLPreparer(update).Prepare();
    const QString text = QString::fromUtf8(m_dir.readFile(u"out/update.xml"_s));
    EXPECT_EQ(text.count(u"field_type=\"ft_blob\""_s), 2);
    EXPECT_EQ(text.count(u"ft_string"_s), 1);
    EXPECT_FALSE(text.contains(u".pdf"_s));
    EXPECT_EQ(unpacked(update, 2), "first file");
    EXPECT_EQ(unpacked(update, 3), "second file");
}

TEST_F(UpdateXmlPreparer, AnUpdateWithoutFileColumnsIsNotWrittenAgain)
{
    // x.pdf looks like a file name but stands in an ft_string column, so it is plain text; the
    // column's type decides, not the value.
    const QByteArray xml =
        uxpUpdate({uxpTable(u"Банки"_s, {u"ft_string"_s, u"ft_float"_s}, {{u"x.pdf"_s, u"1"_s}})});
    const QString update = write(xml);
    TUpdateXMLPreparer(update).Prepare();
    EXPECT_EQ(m_dir.readFile(u"out/update.xml"_s), xml);
}

TEST_F(UpdateXmlPreparer, MissingFilesAreNamedAndTheUpdateStaysAsItWas)
{
    m_dir.writeFile(u"out/a.pdf"_s, "present");
    // This file does exist, one level above out/, so ../secret.txt is refused for its path and not
    // because nothing is there.
    m_dir.writeFile(u"secret.txt"_s, "outside the update's folder");
    struct Case
    {
        QStringList values;
        const char16_t *message; // %1: the update file
    };
    // gone.pdf stands in two rows but is named once, and a single missing name takes the singular
    // message. In the second case x.pdf and y.pdf take the plural one, in row order and without
    // a.pdf, which exists.
    const Case cases[] = {
        {{u"a.pdf"_s, u"gone.pdf"_s, u"gone.pdf"_s},
         u"Файл gone.pdf, указанный в справочнике \"Бланки\" в рассылаемом обновлении %1, не "
         u"найден"},
        {{u"x.pdf"_s, u"a.pdf"_s, u"y.pdf"_s},
         u"Файлы x.pdf,y.pdf, указанные в справочнике \"Бланки\" в рассылаемом обновлении %1, не "
         u"найдены"},
        // Only a plain name inside the update's folder is taken.
        {{u"../secret.txt"_s},
         u"Файл secret.txt, указанный в справочнике \"Бланки\" в рассылаемом обновлении %1, не "
         u"найден"},
    };
    for (const Case &c : cases) {
        QList<QStringList> rows;
        for (const QString &value : c.values)
            rows.append({value});
        // A first table that is fine: its file must not be embedded in the file either.
        const QByteArray xml =
            uxpUpdate({uxpTable(u"Формы"_s, {u"ft_fileref"_s}, {{u"a.pdf"_s}}),
                       uxpTable(u"Бланки"_s, {u"ft_fileref"_s}, rows)});
        // The update has one fixed path, so each case overwrites the file of the case before it.
        const QString update = write(xml);
        try {
            TUpdateXMLPreparer(update).Prepare();
            ADD_FAILURE() << "no exception for " << c.values.join(u' ').toStdString();
        } catch (const AutoIEException &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf16(c.message).arg(update));
        }
        EXPECT_EQ(m_dir.readFile(u"out/update.xml"_s), xml);
    }
}

} // namespace
} // namespace tarn
