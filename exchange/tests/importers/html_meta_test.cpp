/*
 * Writes small HTML files to a temporary folder and reads their META tags back through the HTML
 * meta readers. The fixture encodes each text as Windows-1251 and returns its path; a test hands
 * that path to a reader and compares the result. The expected values show the rules the readers
 * keep: plain Latin values come back in upper case, a missing tag gives an empty value, and a
 * missing or empty margin gives -1.
 */
#include <exchange/importers/html_meta.h>

#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

struct MetaCase
{
    const char *Title;
    QString Html;
    QString MetaName;
    QString Expected;
};

} // namespace

class HtmlMeta : public ::testing::Test
{
protected:
    QString write(const QString &html)
    {
        // The counter gives each call its own file, notice1.htm, notice2.htm and so on, so a test
        // can write several without overwriting.
        const QString path = m_dir.filePath(u"notice%1.htm"_s.arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToWin1251(html));
        // The QFile closes as the function returns, so the bytes are on disk before the caller
        // opens the path.
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(HtmlMeta, ValuesOfTheNoticeKindsAndTheirQuirks)
{
    // In the escape case the plus becomes a blank, %2C a comma and %E0 the Windows-1251 byte of
    // the small Cyrillic а. That letter stays small while the Latin ones are raised. Where
    // QString() is expected, an empty result also passes, since Qt compares null and empty strings
    // as equal.
    const MetaCase cases[] = {
        {"lower-case tag, quoted values",
         u"<html><head><meta name=\"qvt_doctype\" content=\"npti\"></head></html>"_s,
         u"QVT_DOCTYPE"_s, u"NPTI"_s},
        {"unquoted last value keeps the closing bracket",
         u"<META NAME=ORIENTATION CONTENT=landscape>"_s, u"orientation"_s, u"LANDSCAPE>"_s},
        {"quoted value with a blank, content first, line break between fields",
         u"<meta content=\"notice recept\"\r\n name=\"QVT_DOCTYPE\">"_s, u"QVT_DOCTYPE"_s,
         u"NOTICE RECEPT"_s},
        {"percent escapes and plus decoded, Cyrillic kept as written",
         u"<META NAME=\"X\" CONTENT=\"a+b%2C%E0\u0416\">"_s, u"X"_s, u"A B,\u0430\u0416"_s},
        {"without a blank after META the tag is not read",
         u"<META\tNAME=\"QVT_DOCTYPE\" CONTENT=\"NPTI\">"_s, u"QVT_DOCTYPE"_s, QString()},
        {"the first of two tags of one name",
         u"<META NAME=A CONTENT=\"1\"><META NAME=A CONTENT=\"2\">"_s, u"A"_s, u"1"_s},
        {"a name without content", u"<META NAME=\"A\">"_s, u"A"_s, QString()},
        {"no META tags", u"<html><body>text</body></html>"_s, u"QVT_DOCTYPE"_s, QString()},
    };
    for (const MetaCase &c : cases) {
        SCOPED_TRACE(c.Title);
        EXPECT_EQ(GetHTMLMetaValue(write(c.Html), c.MetaName), c.Expected);
    }
}

TEST_F(HtmlMeta, OneLinePerTagAndTheTwoNamedReaders)
{
    // The second tag has no NAME, yet it still yields a line, with nothing before the equals sign.
    const QString file = write(u"<META NAME=\"QVT_DOCTYPE\" CONTENT=\"NPTI\">\n"
                               u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html\">\n"
                               u"<META NAME=\"ORIENTATION\" CONTENT=\"Portrait\">"_s);
    QStringList lines;
    ReadHTMLMetaValues(file, lines);
    EXPECT_EQ(lines, QStringList({u"QVT_DOCTYPE=NPTI"_s, u"=TEXT/HTML"_s,
                                  u"ORIENTATION=PORTRAIT"_s}));
    EXPECT_EQ(GetHTMLDocType(file), u"NPTI"_s);
    EXPECT_EQ(GetHTMLOrientation(file), u"PORTRAIT"_s);
}

// A letter of any size is asked for its kind: only its head is read, so a tag behind a
// megabyte of text is not met.
TEST_F(HtmlMeta, OnlyTheHeadOfALargeFileIsRead)
{
    // The filler is 12 bytes repeated 100000 times, which puts the second tag about 1.2 million
    // bytes into the file.
    const QString file = write(u"<META NAME=\"QVT_DOCTYPE\" CONTENT=\"NPTI\">"_s +
                               u"<p>text</p>\n"_s.repeated(100000) +
                               u"<META NAME=\"ORIENTATION\" CONTENT=\"Portrait\">"_s);
    QStringList lines;
    ReadHTMLMetaValues(file, lines);
    EXPECT_EQ(lines, QStringList{u"QVT_DOCTYPE=NPTI"_s});
    EXPECT_EQ(GetHTMLDocType(file), u"NPTI"_s);
}

TEST_F(HtmlMeta, MarginsWithEitherSeparatorAndMissingOnes)
{
    // MARGINRIGHT is present but empty and reads as -1, just like MARGINBOTTOM, which has no tag
    // at all.
    const THTMLMargins some = GetHTMLMargins(write(
        u"<META NAME=\"MARGINTOP\" CONTENT=\"20\"><META NAME=\"MARGINLEFT\" CONTENT=\"15\">"
        u"<META NAME=\"MARGINRIGHT\" CONTENT=\"\">"_s));
    EXPECT_EQ(some.Top, 20);
    EXPECT_EQ(some.Bottom, -1);
    EXPECT_EQ(some.Left, 15);
    EXPECT_EQ(some.Right, -1);

    const THTMLMargins point =
        GetHTMLMargins(write(u"<META NAME=\"MARGINBOTTOM\" CONTENT=\"12.5\">"_s));
    const THTMLMargins comma =
        GetHTMLMargins(write(u"<META NAME=\"MARGINBOTTOM\" CONTENT=\"12,5\">"_s));
    // 12.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(point.Bottom, 12.5);
    EXPECT_EQ(comma.Bottom, 12.5);

    const THTMLMargins none = GetHTMLMargins(write(u"<p>no tags</p>"_s));
    EXPECT_EQ(none.Top, -1);
    EXPECT_EQ(none.Right, -1);

    // Text that is not a number raises an error, unlike an empty value, which counts as not given.
    EXPECT_THROW(GetHTMLMargins(write(u"<META NAME=\"MARGINTOP\" CONTENT=\"wide\">"_s)),
                 EConvertError);
    // A file that does not exist raises too, so it cannot be mistaken for one without tags.
    EXPECT_THROW(GetHTMLDocType(m_dir.filePath(u"missing.htm"_s)), EFileError);
}

} // namespace tarn
