// What the importers ask of a received file before taking it: the document element's name, a
// path below it and the text there, read by streaming. Files as the other side writes them: a
// notice in Windows-1251 with its declaration, an RTF letter, bytes of no format, an XML file
// broken after its head.

#include <xml/xml_file_head.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct THeadCase
{
    const char *name;
    QByteArray bytes;
    QString root;  // XmlFileRootName: none when the file breaks within the first buffer read
    bool hasRegNo; // XmlFileHasElementPath(Document/reg_no)
    // XmlFileElementText(Document/reg_no): every text below it
    std::optional<QString> regNo;
};

QByteArray headWin1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

} // namespace

TEST(XmlFileHead, ReadsTheRootAndAPathOfWhatTheOtherSideSends)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const THeadCase cases[] = {
        {"notice in Windows-1251",
         headWin1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Уведомление>"
                     "<Document><reg_no>П-77</reg_no><abort_cause>Нет бумаг</abort_cause>"
                     "</Document></Уведомление>"_s),
         u"Уведомление"_s, true, u"П-77"_s},
        {"reg_no elsewhere", "<r><Document/><Other><reg_no>1</reg_no></Other><reg_no/></r>", u"r"_s,
         false, std::nullopt},
        {"reg_no deeper", "<r><Document><x><reg_no/></x></Document></r>", u"r"_s, false,
         std::nullopt},
        {"after a sibling", "<r><Document><a/></Document><Document><reg_no/></Document></r>",
         u"r"_s, true, QString()},
        {"without content", "<r><Document><reg_no></reg_no></Document></r>", u"r"_s, true,
         QString()},
        {"its text in parts", "<r><Document><reg_no><d>2026</d>-03 </reg_no></Document></r>",
         u"r"_s, true, u"2026-03 "_s},
        {"RTF letter", "{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1}", QString(), false, std::nullopt},
        {"bytes of no format", QByteArray("\x00\xff\x10PK\x03\x04garbage", 14), QString(), false,
         std::nullopt},
        {"empty", QByteArray(), QString(), false, std::nullopt},
        {"broken after the head", "<r><Document><reg_no>1</reg_no></Document><unclosed>", u"r"_s,
         true, u"1"_s},
        {"broken inside it", "<r><Document><reg_no>1<a></reg_no></Document></r>", QString(), false,
         std::nullopt},
        {"broken before the path", "<r><a></b><Document><reg_no/></Document></r>", QString(), false,
         std::nullopt},
    };
    for (const THeadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(u"file.dat"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(XmlFileRootName(path), c.root);
        EXPECT_EQ(XmlFileHasElementPath(path, {u"Document"_s, u"reg_no"_s}), c.hasRegNo);
        EXPECT_EQ(XmlFileElementText(path, {u"Document"_s, u"reg_no"_s}), c.regNo);
    }
    EXPECT_EQ(XmlFileRootName(dir.filePath(u"missing.xml"_s)), QString());
}

// A letter of hundreds of megabytes answers after its first bytes: the reader stops at the
// first character that is no XML, long before the end of the file.
TEST(XmlFileHead, AnRtfLetterIsAnsweredFromItsHead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"i0001.rtf"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi ");
    // Sparse: 2 GB long, a few bytes on disk; a reader of the whole file would take minutes.
    ASSERT_TRUE(file.resize(qint64(2) << 30));
    file.close();
    EXPECT_EQ(XmlFileRootName(path), QString());
    EXPECT_FALSE(XmlFileHasElementPath(path, {u"Document"_s, u"reg_no"_s}));
}

} // namespace tarn
