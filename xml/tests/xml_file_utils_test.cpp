/*
 * Reads the name of a file's document element, and with it the text of a version element, from
 * small files written to a temporary directory. GetXMLRootName answers a broken or missing file
 * with an empty string, while GetXMLRootAndVersion throws on content it cannot use.
 */
#include <xml/xml_file_utils.h>

#include "xml_test_support.h"

#include <platform/core/exceptions.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(XmlFileUtils, RootName)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.xml"_s);
    const QString bad = dir.filePath(u"bad.xml"_s);
    test::XmlWriteBytes(good, "<?xml version=\"1.0\"?><p:ROOT xmlns:p=\"urn:x\"><a/></p:ROOT>");
    test::XmlWriteBytes(bad, "<ROOT><a></ROOT>");
    EXPECT_EQ(GetXMLRootName(good), u"p:ROOT"_s);
    EXPECT_EQ(GetXMLRootName(bad), QString());
    EXPECT_EQ(GetXMLRootName(dir.filePath(u"missing.xml"_s)), QString());
    EXPECT_EQ(GetXMLRootName(test::XmlTestData(u"peer/registrar_cp1251.xml"_s)), u"DOC"_s);
}

TEST(XmlFileUtils, RootAndVersion)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"doc.xml"_s);
    QString root = u"kept"_s;
    QString version = u"kept"_s;
    // A missing file raises nothing here: both arguments keep what the caller put in.
    GetXMLRootAndVersion(dir.filePath(u"missing.xml"_s), root, version);
    EXPECT_EQ(root, u"kept"_s);
    EXPECT_EQ(version, u"kept"_s);

    // The nested 9 comes first in the file, yet 2.0 is taken, because it stands directly below the
    // root.
    test::XmlWriteBytes(file, "<TRANSFER_ORDER><HEADER><version>9</version></HEADER>"
                              "<version>2.0</version></TRANSFER_ORDER>");
    GetXMLRootAndVersion(file, root, version);
    EXPECT_EQ(root, u"TRANSFER_ORDER"_s);
    EXPECT_EQ(version, u"2.0"_s);

    struct Case
    {
        const char *bytes;
        const char16_t *message;
    };
    const Case cases[] = {
        {"<A><HEADER><version>9</version></HEADER></A>", u"Не удалось определить версию xml-файла"},
        {"<A><version>", u"Не удалось определить корневой элемент xml-файла"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        test::XmlWriteBytes(file, c.bytes);
        try {
            GetXMLRootAndVersion(file, root, version);
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf16(c.message));
        }
    }
}

} // namespace tarn
