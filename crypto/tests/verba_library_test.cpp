// The second library's binding in this installation, which ships no such library: every call
// answers "not loaded" with its text; the texts, the key display and the recipient numbers.

#include <crypto/verba_library.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TEST(VerbaLibrary, WithoutTheLibraryEveryCallAnswersNotLoaded)
{
    const QString notLoaded = u"Не загрузилась библиотека WBOTHO.DLL"_s;
    QList<TVerbaCheckRecord> records;
    QByteArray signature;
    QString alias;
    const std::function<int()> calls[] = {
        [] { return VerbaInitialize(u"/keys"_s, u"/open"_s, u"init"_s, u"done"_s); },
        [] { return VerbaSignFile(u"/tmp/a.xml"_s); },
        [&] { return VerbaCheckFileSign(u"/tmp/a.xml"_s, &records); },
        [&] { return VerbaSignMem("text", &signature); },
        [&] { return VerbaCheckMem("text", "sign", &records); },
        [] { return VerbaEncryptFile(u"/tmp/a"_s, u"/tmp/a.cry"_s, u"1234ABCDEF"_s); },
        [] { return VerbaDecryptFile(u"/tmp/a.cry"_s, u"/tmp/a"_s); },
        [&] { return VerbaGetAlias(u"/open"_s, u"1234ABCDEF"_s, &alias); },
    };
    for (const auto &call : calls) {
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(GetVerbaErrorText(), notLoaded);
    }
    EXPECT_TRUE(VerbaCurrentSignKey().isEmpty());
    try {
        VerbaHashFile(u"/tmp/a"_s);
        ADD_FAILURE() << "no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Ошибка при вычислении хэш-функции файла\rФайл /tmp/a, ошибка -1 - "_s +
                                   notLoaded);
    }
}

TEST(VerbaLibrary, TextsKeyDisplayAndRecipientNumbers)
{
    EXPECT_EQ(VerbaErrorText(33), u"Ошибка удаления файла."_s);
    EXPECT_EQ(VerbaErrorText(40), u"Неизвестная ошибка."_s);
    EXPECT_EQ(VerbaErrorText(-2), u"Криптобиблиотека не инициализирована"_s);
    EXPECT_EQ(VerbaKeyDisplay(u"1234ABCDEF12"_s), u"1234 - ABCDEF - 12"_s);
    EXPECT_EQ(VerbaKeyDisplay(u"1234ABCDEF"_s), u"1234 — ABCDEF"_s);
    EXPECT_EQ(VerbaKeyDisplay(u"1234ABC"_s), u"1234ABC"_s);
    EXPECT_EQ(VerbaRecipientNumbers(u"1234ABCDEF;5678"_s), (QList<quint16>{1234, 5678}));
    try {
        VerbaRecipientNumbers({});
        ADD_FAILURE() << "an empty list passed";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Вызов функции EncryptFile без указания абонентов"_s);
    }
    try {
        VerbaRecipientNumbers(u"12X4;5678"_s);
        ADD_FAILURE() << "a bad number passed";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(
            u"Неправильный список абонентов при вызове EnCryptFile :\r12X4;5678\r"_s));
    }
}

} // namespace tarn
