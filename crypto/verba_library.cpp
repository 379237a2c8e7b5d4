#include "verba_library.h"

#include <platform/core/exceptions.h>

#include <atomic>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kVerbaNotLoaded = -1;

static std::atomic<int> &VerbaLastResult()
{
    static std::atomic<int> result = 0;
    return result;
}

// A call of an entry point this installation does not have.
static int VerbaMissingCall()
{
    VerbaLastResult().store(kVerbaNotLoaded);
    return kVerbaNotLoaded;
}

int LastVerbaResult()
{
    return VerbaLastResult().load();
}

QString VerbaErrorText(int code)
{
    struct Entry
    {
        int code;
        const char16_t *text;
    };
    static constexpr Entry entries[] = {
        {-2, u"Криптобиблиотека не инициализирована"},
        {-1, u"Не загрузилась библиотека WBOTHO.DLL"},
        {0, u"Нет ошибки. Функция завершилась успешно."},
        {1, u"Не хватает динамической памяти."},
        {2, u"Сбой криптографической функции или искажение тела библиотеки."},
        {3, u"Ошибка датчика случайных чисел cyprasw.exe"},
        {4, u"Не совпадает имитовставка - файл (блок памяти) искажен."},
        {6, u"Не найден ключ."},
        {7, u"Ошибка параметра обращения к функции."},
        {8, u"Попытка обращения к функциям библиотеки до их иницилизации."},
        {10, u"Неверная длина блока памяти."},
        {11, u"Попытка расшифровать незашифрованный блок памяти."},
        {12, u"Попытка проверить подпись неподписанного блока памяти."},
        {21, u"Ошибка открытия входного файла."},
        {22, u"Ошибка открытия выходного файла."},
        {23, u"Ошибка записи файла."},
        {24, u"Ошибка чтения файла."},
        {25, u"Ошибка переименования файла."},
        {26, u"Неверная (например, нулевая) длина файла."},
        {27, u"Несовпадение контрольной суммы зашифрованного файла."},
        {28, u"Выходной файл уже существует."},
        {29, u"Попытка расшифрования незашифрованного файла."},
        {30, u"Попытка проверки подписи неподписанного файла."},
        {31, u"Ошибка смещения файлового указателя."},
        {32, u"Ошибка закрытия файла."},
        {33, u"Ошибка удаления файла."},
        {34, u"Ошибка при чтении GK."},
        {35, u"Ошибка при чтении KC."},
        {36, u"Ошибка при обращении к сменному ключевому устройству."},
        {37, u"Попытка перезаписи ключа в драйвер ASYNCR."},
        {38, u"В драйвере ASYNCR нет свободных \"слотов\"."},
        {39, u"Ошибка при загрузке ключа в драйвер ASYNCR."},
        {101, u"Номер ключа NUM или NUMP не соответствует считанному из датчика случайных "
              u"чисел."},
        {102, u"Значение хэш-функции не совпало."},
        {103, u"Ошибка при открытии файла со справочником открытых ключей."},
        {104, u"Ошибка при открытии файла с имитовставками."},
        {105, u"Ошибка чтения UZ."},
        {106, u"Ошибка чтения CKD или CKDI."},
        {107, u"Длина файла со справочником не соответствует длине файла с имитовставками."},
        {108, u"Ошибка чтения файла со справочником открытых ключей."},
        {109, u"Ошибка записи в файл со справочником открытых ключей."},
        {110, u"Ошибка чтения файла с имитовставками."},
        {111, u"Имитовставка неверна."},
        {112, u"Открытый ключ скомпрометирован."},
        {113, u"Ошибка при создании каталога."},
        {114, u"Ошибка при создании файла *.imm, *.imp, или *.spr."},
        {115, u"В заданном каталоге уже существует файл *.spr."},
        {116, u"Ошибка записи в файл имитовставок."},
        {117, u"Указанный открытый ключ отсутствует в справочнике."},
        {118, u"Неверная длина файла *.imm, *.imp, или *.spr."},
        {119, u"Ошибка открытия временного файла."},
        {120, u"Справочник открытых ключей пуст."},
        {121, u"Заголовок открытого ключа искажен."},
        {122, u"Справочник открытых ключей не найден."},
        {123, u"Открытый ключ не является резервным."},
        {124, u"Заголовок файла с имитовставками искажен."},
        {125, u"Нет имитовставки на открытый ключ."},
        {126, u"Нет имитовставки на открытый ключ."},
        {127, u"Ошибка при обращении к гибкому диску."},
    };
    for (const Entry &entry : entries) {
        if (entry.code == code)
            return QString::fromUtf16(entry.text);
    }
    return u"Неизвестная ошибка."_s;
}

QString GetVerbaErrorText()
{
    return VerbaErrorText(LastVerbaResult());
}

QString VerbaKeyDisplay(const QString &keyId)
{
    if (keyId.size() == 12)
        return u"%1 - %2 - %3"_s.arg(keyId.left(4), keyId.mid(4, 6), keyId.mid(10, 2));
    if (keyId.size() == 10)
        return u"%1 — %2"_s.arg(keyId.left(4), keyId.mid(4, 6));
    return keyId;
}

QList<quint16> VerbaRecipientNumbers(const QString &recipients)
{
    const QStringList words = recipients.split(u';', Qt::SkipEmptyParts);
    if (words.isEmpty())
        throw Exception(u"Вызов функции EncryptFile без указания абонентов"_s);
    QList<quint16> numbers;
    for (const QString &word : words) {
        bool ok = false;
        const uint number = word.trimmed().left(4).toUInt(&ok);
        if (!ok || number > 65535)
            throw Exception(u"Неправильный список абонентов при вызове EnCryptFile :\r%1\r'%2' "
                            "is not a valid integer value"_s.arg(recipients, word.left(4)));
        numbers << static_cast<quint16>(number);
    }
    return numbers;
}

int VerbaInitialize(const QString &, const QString &, const QString &, const QString &)
{
    return VerbaMissingCall();
}

void VerbaRelease() {}

QString VerbaCurrentSignKey()
{
    VerbaMissingCall();
    return {};
}

bool VerbaKeysReady()
{
    return false;
}

int VerbaGetAlias(const QString &, const QString &, QString *name)
{
    if (name)
        name->clear();
    return VerbaMissingCall();
}

int VerbaSignFile(const QString &)
{
    return VerbaMissingCall();
}

int VerbaCheckFileSign(const QString &, QList<TVerbaCheckRecord> *records)
{
    if (records)
        records->clear();
    return VerbaMissingCall();
}

int VerbaSignMem(const QByteArray &, QByteArray *signature)
{
    if (signature)
        signature->clear();
    return VerbaMissingCall();
}

int VerbaCheckMem(const QByteArray &, const QByteArray &, QList<TVerbaCheckRecord> *records)
{
    if (records)
        records->clear();
    return VerbaMissingCall();
}

// The list is checked before the library is called, as the library would need the numbers.
int VerbaEncryptFile(const QString &, const QString &, const QString &recipients)
{
    VerbaRecipientNumbers(recipients);
    return VerbaMissingCall();
}

int VerbaDecryptFile(const QString &, const QString &)
{
    return VerbaMissingCall();
}

QString VerbaHashFile(const QString &fileName)
{
    const int code = VerbaMissingCall();
    throw Exception(u"Ошибка при вычислении хэш-функции файла\rФайл %1, ошибка %2 - %3"_s.arg(
        fileName, QString::number(code), VerbaErrorText(code)));
}

} // namespace tarn
