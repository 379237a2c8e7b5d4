#include <platform/codec/text_codec.h>

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

static QByteArray allHighBytes()
{
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return bytes;
}

TEST(TextCodec, EveryByteRoundTripsThroughWin1251)
{
    QByteArray all;
    for (int b = 0; b <= 0xFF; ++b)
        all.append(char(b));
    EXPECT_EQ(ToWin1251(FromWin1251(all)), all);
}

TEST(TextCodec, Win1251AgreesWithIconv)
{
    // 0x98 has no character in the code page; iconv refuses it, so compare the rest.
    QByteArray bytes = allHighBytes();
    bytes.remove(0x98 - 0x80, 1);

    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, u"CP1251"_s, u"-t"_s, u"UTF-8"_s});
    ASSERT_TRUE(iconv.waitForStarted());
    iconv.write(bytes);
    iconv.closeWriteChannel();
    ASSERT_TRUE(iconv.waitForFinished());
    ASSERT_EQ(iconv.exitCode(), 0);

    EXPECT_EQ(FromWin1251(bytes), QString::fromUtf8(iconv.readAllStandardOutput()));
}

TEST(TextCodec, CyrillicTextAndUnmappableCharacters)
{
    EXPECT_EQ(ToWin1251(u"Ёж №5"_s), QByteArray("\xA8\xE6 \xB9" "5"));
    EXPECT_TRUE(FitsWin1251(u"Поручение «01»"_s));
    // A CJK character and an emoji (a surrogate pair) have no byte: each UTF-16 unit is '?'.
    EXPECT_FALSE(FitsWin1251(u"ключ 鍵"_s));
    EXPECT_EQ(ToWin1251(u"a鍵b"_s), QByteArray("a?b"));
    EXPECT_EQ(ToWin1251(u"\U0001F600"_s), QByteArray("??"));
}

TEST(TextCodec, Utf16LeWithAndWithoutBom)
{
    const QString text = u"Provider=SQLOLEDB;Сервер"_s;
    const QByteArray withBom = ToUtf16Le(text, true);
    EXPECT_EQ(withBom.left(2), QByteArray("\xFF\xFE"));
    EXPECT_EQ(withBom.size(), 2 + 2 * text.size());
    EXPECT_EQ(FromUtf16Le(withBom), text);
    EXPECT_EQ(FromUtf16Le(ToUtf16Le(text, false)), text);
    // An odd trailing byte is ignored rather than read past the end.
    EXPECT_EQ(FromUtf16Le(QByteArray("A\0B", 3)), u"A"_s);
}

} // namespace tarn
