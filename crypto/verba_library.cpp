/*
 * Loads the second crypto library on demand and calls its entry points by name, keeping the last
 * result code for the whole process. One VerbaBinding holds the loaded library, the resolved
 * entries, the key directories and the progress of initialisation. File signing, encryption and
 * decryption first go through VerbaEnsureKeys, which starts the key programs if no keys are
 * loaded, initialises both parts of the library and checks the key directory. The other operations
 * call the library directly, with the keys as they stand. VerbaRelease ends the library's parts,
 * unloads it and runs the reset programs for the key programs that were started.
 */
#include "verba_library.h"

#include "crypto_notice.h"
#include "verba_entries.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <atomic>
#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QProcess>
#include <QStringDecoder>


namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kVerbaNotLoaded = -1;

// The static inside the function is created on first use, whatever the order in which files are
// initialised. Being atomic covers the code alone, not the rest of the library's state.
static std::atomic<int> &VerbaLastResult()
{
    static std::atomic<int> result = 0;
    return result;
}

// A call of an entry point this installation does not have.
static int VerbaMissingCall()
{
    // Stored as well as returned, so that GetVerbaErrorText names the load failure and not the
    // outcome of some earlier call.
    VerbaLastResult().store(kVerbaNotLoaded);
    return kVerbaNotLoaded;
}

// Holds the result of the latest call of any entry. Reading the current key is such a call too, so
// a caller that needs this code must take it before doing anything else here.
int LastVerbaResult()
{
    return VerbaLastResult().load();
}

// Codes absent from the table get a general text, so the result is never empty.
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

// Only for showing: "123456789012" becomes "1234 - 567890 - 12", ten characters give two groups,
// and any other length is returned unchanged.
QString VerbaKeyDisplay(const QString &keyId)
{
    if (keyId.size() == 12)
        return u"%1 - %2 - %3"_s.arg(keyId.left(4), keyId.mid(4, 6), keyId.mid(10, 2));
    if (keyId.size() == 10)
        return u"%1 — %2"_s.arg(keyId.left(4), keyId.mid(4, 6));
    return keyId;
}

// Turns a list separated by semicolons into numbers, using the first four characters of each item:
// "1234567890;0042" gives 1234 and 42. Empty items are skipped, but an item of blanks is not a
// number and raises, as does a list without items.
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

// The library's state; the GUI thread uses it (the manager's other branch and the key windows).
namespace {
struct VerbaBinding
{
    std::unique_ptr<QLibrary> library;
    // Addresses inside the loaded library, so this must be emptied whenever the library is
    // replaced or unloaded.
    QHash<QByteArray, QFunctionPointer> entries;
    // The three steps are recorded separately: VerbaEnsureKeys can resume after a failure without
    // repeating what succeeded, and VerbaRelease ends only what was begun.
    bool signInitialized = false;
    bool cryptoInitialized = false;
    bool keysChecked = false;
    QString secretDir;
    QString openDir;
    QString initCommand = u"AsrKeyW I"_s;
    QString doneCommand = u"AsrKeyW R"_s;
    QString keyProgram = u"AsrKey"_s;
    // Chooses which key program VerbaLoadKeys tries first; VerbaInitialize sets it to true.
    bool useInitCommandFirst = true;
    // These two remember which key program was started, as each has its own reset command.
    bool resetNeeded = false;
    bool keyWResetNeeded = false;
};
} // namespace

static VerbaBinding &Verba()
{
    static VerbaBinding binding;
    return binding;
}

QString VerbaLibraryFileName()
{
    return u"libwbotho.so"_s;
}

// Once a library is loaded, name is ignored and the answer is true. A failure changes nothing in
// the binding, so the next call tries again.
bool LoadVerbaLibrary(const QString &name)
{
    VerbaBinding &b = Verba();
    if (b.library)
        return true;
    const QString path = name.isEmpty() ? ProgramDir() + u'/' + VerbaLibraryFileName() : name;
    // A relative name would make the loader search folders others can write.
    if (QFileInfo(path).isRelative()) {
        WriteLog(u"Библиотека WBOTHO не загружена: имя «"_s + path + u"» не является полным путём"_s);
        return false;
    }
    // Held locally until the load succeeds: a non-null b.library is what the rest of the code
    // takes as proof of a loaded library.
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load())
        return false;
    b.library = std::move(library);
    // A newly loaded library has no resolved entries and none of its parts initialised, whatever
    // was true of an earlier one.
    b.entries.clear();
    b.signInitialized = b.cryptoInitialized = b.keysChecked = false;
    return true;
}

// The entry, resolved on first use; null when the library or the entry is missing.
template <class Fn> static Fn VerbaEntry(const char *name)
{
    // Any call can thus be the one that loads the library from the program folder.
    VerbaBinding &b = Verba();
    if (!LoadVerbaLibrary())
        return nullptr;
    // The reference points into the table, so the resolved address is stored at once. An entry
    // that is missing stays null and is looked up again on the next call.
    QFunctionPointer &entry = b.entries[name];
    if (!entry)
        entry = b.library->resolve(name);
    // Nothing checks this cast: Fn must be the type that verba_entries.h gives for this very name,
    // or the call goes wrong at run time.
    return reinterpret_cast<Fn>(entry);
}

// Calls the entry and stores its result; -1 without calling when it is missing.
template <class Fn, class... A> static int VerbaCall(const char *name, A... args)
{
    // The arguments were evaluated before this body began. A current key read inside an argument
    // list has therefore already stored its own code, and the code of this entry is stored last.
    const Fn entry = VerbaEntry<Fn>(name);
    if (!entry)
        return VerbaMissingCall();
    const int result = entry(args...);
    VerbaLastResult().store(result);
    return result;
}

static QByteArray VerbaPath(const QString &path)
{
    return QFile::encodeName(path);
}

// Text of the DOS code page, up to its terminating zero.
static QString VerbaDosText(const char *text, qsizetype size)
{
    // The length is bounded by size, so a field filled to its last byte, without a zero, is still
    // read correctly.
    const QByteArray bytes(text, qstrnlen(text, size));
    // Qt may have no decoder for this code page. The fallback then turns every byte into one
    // Latin-1 character, so letters outside ASCII look different but nothing is dropped.
    QStringDecoder decoder("IBM866");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

static QString VerbaCurrentKeyId(const char *kind)
{
    // The buffer starts as zeros and its reading is bounded. An empty result stands for a failed
    // call as well as for no key; LastVerbaResult tells them apart as long as no other call is
    // made.
    char id[83] = {};
    if (VerbaCall<VerbaGetCurrIdFn>("GetCurrID", id, kind) != 0)
        return {};
    return QString::fromLatin1(id, qstrnlen(id, sizeof id)).trimmed();
}

QString VerbaCurrentSignKey()
{
    // Only the first 12 characters count as the signature key's identifier; the encryption key's
    // is used whole.
    return VerbaCurrentKeyId("S").left(12);
}

static QString VerbaCurrentCryptKey()
{
    return VerbaCurrentKeyId("E");
}

// Merely reports the state: it loads nothing and starts no key program, unlike VerbaEnsureKeys.
bool VerbaKeysReady()
{
    const VerbaBinding &b = Verba();
    return b.library && b.signInitialized && b.cryptoInitialized && b.keysChecked;
}

// Runs a key program from the program folder and waits for it: its first word names the
// program, the rest are its arguments; no shell. False when it did not start.
static bool VerbaRunKeyProgram(const QString &command)
{
    // Words are split at spaces without regard to quotes, so an argument cannot contain a space.
    // "AsrKeyW I" runs AsrKeyW from the program folder with the argument I.
    QStringList words = command.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    QProcess process;
    process.setProgram(ProgramDir() + u'/' + words.takeFirst());
    process.setArguments(words);
    process.start();
    if (!process.waitForStarted())
        return false;
    // Waits without a time limit and blocks the caller, since the keys are needed right after. The
    // exit code is not examined: true means only that the program started.
    process.waitForFinished(-1);
    return true;
}

// Loads the keys through the key programs when none is loaded; 0 when a signature key is then
// present.
static int VerbaLoadKeys(VerbaBinding &b)
{
    // Three courses: the init command with the key program as fallback; the init command alone
    // when no key program is set; or the key program with the init command as fallback. Whichever
    // starts sets its own reset flag for VerbaRelease.
    if (b.useInitCommandFirst) {
        // The key program is the fallback; when neither starts, the user is told, not left
        // with a bare code.
        if (VerbaRunKeyProgram(b.initCommand)) {
            b.keyWResetNeeded = true;
        } else {
            b.resetNeeded = VerbaRunKeyProgram(b.keyProgram);
            if (!b.resetNeeded) {
                CryptoWarning(u"Не найдены программы инициализации криптобиблиотеки (AsrKey или "
                              "AsrKeyW).\rПроверьте наличие инсталлированной библиотеки Верба."_s);
                return -1;
            }
        }
    } else if (b.keyProgram.isEmpty()) {
        b.keyWResetNeeded = VerbaRunKeyProgram(b.initCommand);
        if (!b.keyWResetNeeded)
            CryptoWarning(u"Не удалось выполнить программу инициализации криптобиблиотеки "
                          "(AsrKeyW)"_s);
    } else if (VerbaRunKeyProgram(b.keyProgram)) {
        b.resetNeeded = true;
    } else {
        // A failure to start only warns here; the key test at the end still runs, as it does in
        // the branch without a key program.
        b.keyWResetNeeded = VerbaRunKeyProgram(b.initCommand);
        if (!b.keyWResetNeeded)
            CryptoWarning(u"Не удалось выполнить программу инициализации криптобиблиотеки (%1)"_s
                              .arg(b.keyProgram));
    }
    // A program that started may still have loaded nothing, so what counts is whether a signature
    // key can now be read.
    return VerbaCurrentSignKey().isEmpty() ? LastVerbaResult() : 0;
}

// Hands the code back so that a caller can warn and return in one statement.
static int VerbaInitFailed(int code)
{
    CryptoWarning(u"Ошибка инициализации криптобиблиотеки!\r <%1> \rКод ошибки: %2"_s.arg(
        VerbaErrorText(code), QString::number(code)));
    return code;
}

// The key directory knows and certifies the loaded keys; 120, an empty directory, passes.
static int VerbaCheckKeys()
{
    // Checks the encryption key first and then the signature key, and stops at the first refusal.
    // The name part is cut from the identifier: from "123456789012", mid(4, 6) gives "567890" and
    // mid(4, 8) gives "56789012".
    const QString crypt = VerbaCurrentCryptKey();
    const QString sign = VerbaCurrentSignKey();
    const QByteArray dir = VerbaPath(Verba().openDir);
    int result = VerbaCall<VerbaSignSprFn>("SignSpr", dir.constData(),
                                           crypt.mid(4, 6).toLatin1().constData(),
                                           crypt.toLatin1().constData(), "E");
    if (result == 0 || result == 120)
        result = VerbaCall<VerbaSignSprFn>("SignSpr", dir.constData(),
                                           sign.mid(4, 8).toLatin1().constData(),
                                           sign.toLatin1().constData(), "S");
    return result;
}

// Can be called before every operation: each step is skipped once done. The order is fixed:
// library, loaded keys, SignInit, CryptoInit, directory check. A failure returns its code and
// leaves the finished steps recorded, so the next call goes on from there.
int VerbaEnsureKeys(const QString &secretDir, const QString &openDir)
{
    VerbaBinding &b = Verba();
    // Stored before anything can fail, as later operations pass these same strings back in. The
    // parameters may then refer to the very members assigned, which QString allows.
    b.secretDir = secretDir;
    b.openDir = openDir;
    // Without the library there are no keys to prepare: no key program is run for nothing.
    if (!LoadVerbaLibrary())
        return VerbaMissingCall();
    int result = 0;
    // Both keys must be present; if either is missing the key programs are run.
    if (VerbaCurrentSignKey().isEmpty() || VerbaCurrentCryptKey().isEmpty())
        result = VerbaLoadKeys(b);
    const QByteArray secret = VerbaPath(b.secretDir);
    const QByteArray open = VerbaPath(b.openDir);
    if (result == 0 && !b.signInitialized) {
        result = VerbaCall<VerbaSignInitFn>("SignInit", secret.constData(), open.constData());
        if (result != 0)
            return VerbaInitFailed(result);
        // Set only after success, so that VerbaRelease does not call SignDone for a part that
        // never started.
        b.signInitialized = true;
    }
    if (result == 0 && !b.cryptoInitialized) {
        // CryptoInit takes the same two directories as SignInit, hence the shared function type.
        result = VerbaCall<VerbaSignInitFn>("CryptoInit", secret.constData(), open.constData());
        if (result != 0)
            return VerbaInitFailed(result);
        b.cryptoInitialized = true;
    }
    if (result != 0) {
        // When the keys could not be loaded an earlier check no longer counts; the next successful
        // pass has to repeat it.
        b.keysChecked = false;
        return result;
    }
    if (!b.keysChecked) {
        result = VerbaCheckKeys();
        b.keysChecked = result == 0 || result == 120;
        if (!b.keysChecked)
            return VerbaInitFailed(result);
        // Code 120 passes the check but must not reach the callers, which take any value other
        // than 0 for a failure. LastVerbaResult can still give 120 after this.
        result = 0;
    }
    return result;
}

// Stores the commands and then prepares the keys at once. Parts of the library already initialised
// are not started anew, so other directories reach SignInit and CryptoInit only after
// VerbaRelease.
int VerbaInitialize(const QString &secretDir, const QString &openDir, const QString &initCommand,
                    const QString &doneCommand)
{
    VerbaBinding &b = Verba();
    b.initCommand = initCommand;
    b.doneCommand = doneCommand;
    b.useInitCommandFirst = true;
    return VerbaEnsureKeys(secretDir, openDir);
}

// The order is binding: the Done entries need the loaded library, the resolved addresses go when
// it is unloaded, and the reset programs run last, when the library is no longer in use. Once
// b.library is empty, another VerbaCall would load it again.
void VerbaRelease()
{
    VerbaBinding &b = Verba();
    if (b.library) {
        if (b.signInitialized)
            VerbaCall<VerbaDoneFn>("SignDone");
        if (b.cryptoInitialized)
            VerbaCall<VerbaDoneFn>("CryptoDone");
        b.library->unload();
        b.library.reset();
        b.entries.clear();
    }
    // Cleared even when no library was loaded, so the next VerbaEnsureKeys starts from the
    // beginning.
    b.signInitialized = b.cryptoInitialized = b.keysChecked = false;
    // Only key programs that were started are reset. The flags are cleared afterwards, so a second
    // release runs nothing.
    if (b.resetNeeded)
        VerbaRunKeyProgram(u"AsrReset"_s);
    if (b.keyWResetNeeded)
        VerbaRunKeyProgram(u"AsrKeyW R"_s);
    b.resetNeeded = b.keyWResetNeeded = false;
}

// Looks up the name belonging to a key in the directory of open keys. On failure name is emptied
// rather than left with its old value; it may be null if only the code is wanted.
int VerbaGetAlias(const QString &openDir, const QString &keyId, QString *name)
{
    char alias[121] = {};
    QString dir = openDir;
    // The directory is handed to GetAlias with a closing slash: "/keys" becomes "/keys/".
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const int result = VerbaCall<VerbaGetAliasFn>("GetAlias", VerbaPath(dir).constData(),
                                                  keyId.toLatin1().constData(), alias);
    if (name)
        *name = result == 0 ? VerbaDosText(alias, sizeof alias).trimmed() : QString();
    return result;
}

// Each line carries its own code, and a key without a name still gets a line, "id=" with nothing
// after it. The return value is the code of the last key alone, or -1 when the list has no items.
int VerbaKeyList(const QString &keyIds, QList<TVerbaKeyLine> *lines)
{
    int result = -1;
    for (const QString &keyId : keyIds.split(u';', Qt::SkipEmptyParts)) {
        QString alias;
        result = VerbaGetAlias(VerbaOpenKeyDir(), keyId, &alias);
        if (lines)
            lines->append({keyId + u'=' + alias, result});
    }
    return result;
}

// The records of a check, copied before the library's array is released.
static void VerbaTakeRecords(int count, VerbaCheckResult *results,
                             QList<TVerbaCheckRecord> *records)
{
    // A null array ends the loop at once, whatever count says.
    for (int i = 0; i < count && results; ++i) {
        const VerbaCheckResult &r = results[i];
        if (records)
            records->append({QString::fromLatin1(r.keyId, qstrnlen(r.keyId, sizeof r.keyId)),
                             VerbaDosText(r.signerName, sizeof r.signerName), r.number, r.verdict,
                             r.dosDateTime});
    }
    // The array belongs to the library and must go back through its own FreeMemory, also when the
    // caller wanted no records. If that entry is missing this raises, though the records have been
    // copied by then.
    if (results) {
        const auto freeMemory = VerbaEntry<VerbaFreeMemoryFn>("FreeMemory");
        if (!freeMemory)
            throw Exception(u"Не найдена функция FreeMemory в WBOTH.DLL"_s);
        freeMemory(results);
    }
}

// Writes the signature beside the file under the extension .sgn, using the directories stored by
// the last VerbaEnsureKeys or VerbaInitialize.
int VerbaSignFile(const QString &fileName)
{
    const VerbaBinding &b = Verba();
    const int ensured = VerbaEnsureKeys(b.secretDir, b.openDir);
    if (ensured != 0)
        return ensured;
    return VerbaCall<VerbaSignFileFn>(
        "SignFileSeparate", VerbaPath(fileName).constData(),
        VerbaCurrentSignKey().toLatin1().constData(),
        VerbaPath(ChangeFileExt(fileName, u".sgn"_s)).constData());
}

// The signature file is found whatever the case of its extension: the file system tells
// ".sgn" (what the signing writes) from ".SGN".
int VerbaCheckFileSign(const QString &fileName, QList<TVerbaCheckRecord> *records)
{
    // Emptied first, so that after a failed check the caller does not read the records of an
    // earlier one.
    if (records)
        records->clear();
    uint8_t count = 0;
    VerbaCheckResult *results = nullptr;
    const int result = VerbaCall<VerbaCheckFileFn>(
        "CheckFileSeparate", VerbaPath(fileName).constData(), &count, &results,
        VerbaPath(SignFileOf(fileName)).constData());
    // Records are taken only when the call returns 0. Each one has its own verdict, which the
    // caller has to read for every signature.
    if (result == 0)
        VerbaTakeRecords(count, results, records);
    return result;
}

// Does not prepare the keys, so they must be loaded and initialised beforehand. On failure
// signature is emptied.
int VerbaSignMem(const QByteArray &data, QByteArray *signature)
{
    // The library writes straight into this buffer without being told its size; all 98 bytes are
    // returned as the signature.
    QByteArray out(98, '\0');
    const int result = VerbaCall<VerbaSignMemFn>(
        "SignMemSeparate", static_cast<const void *>(data.constData()),
        static_cast<uint32_t>(data.size()), int32_t{0},
        VerbaCurrentSignKey().toLatin1().constData(), static_cast<void *>(out.data()));
    if (signature)
        *signature = result == 0 ? out : QByteArray();
    return result;
}

// The counterpart of VerbaCheckFileSign for data in memory, with the same treatment of the
// records. The signature's length is passed along with it.
int VerbaCheckMem(const QByteArray &data, const QByteArray &signature,
                  QList<TVerbaCheckRecord> *records)
{
    if (records)
        records->clear();
    uint8_t count = 0;
    VerbaCheckResult *results = nullptr;
    const int result = VerbaCall<VerbaCheckMemFn>(
        "CheckMemSeparate", static_cast<const void *>(data.constData()),
        static_cast<uint32_t>(data.size()), static_cast<uint32_t>(signature.size()), &count,
        &results, static_cast<const void *>(signature.constData()));
    if (result == 0)
        VerbaTakeRecords(count, results, records);
    return result;
}

// The list is checked before the library is called, as the library needs the numbers.
int VerbaEncryptFile(const QString &inFile, const QString &outFile, const QString &recipients)
{
    QList<quint16> numbers = VerbaRecipientNumbers(recipients);
    const VerbaBinding &b = Verba();
    const int ensured = VerbaEnsureKeys(b.secretDir, b.openDir);
    if (ensured != 0)
        return ensured;
    // The library is given no count, so a zero ends the list: "1234;0042" is passed as 1234, 42,
    // 0.
    numbers << 0;
    // The sender is the number in the first four characters of the signature key; toUInt gives 0
    // if they are not a number.
    const auto sender = static_cast<uint16_t>(VerbaCurrentSignKey().left(4).toUInt());
    return VerbaCall<VerbaEncryptFileFn>("EnCryptFile", VerbaPath(inFile).constData(),
                                         VerbaPath(outFile).constData(), sender,
                                         static_cast<const uint16_t *>(numbers.constData()), "");
}

int VerbaDecryptFile(const QString &inFile, const QString &outFile)
{
    const VerbaBinding &b = Verba();
    const int ensured = VerbaEnsureKeys(b.secretDir, b.openDir);
    if (ensured != 0)
        return ensured;
    // Here the number comes from the encryption key, not from the signature key as in
    // VerbaEncryptFile.
    const auto own = static_cast<uint16_t>(VerbaCurrentCryptKey().left(4).toUInt());
    return VerbaCall<VerbaDecryptFileFn>("DeCryptFile", VerbaPath(inFile).constData(),
                                         VerbaPath(outFile).constData(), own);
}

// Empty until VerbaEnsureKeys or VerbaInitialize has stored a directory.
QString VerbaOpenKeyDir()
{
    return Verba().openDir;
}

// Copies one open key out of the directory as a record of 240 bytes; record is emptied on failure
// and may be null.
int VerbaExtractKey(const QString &openDir, const QString &keyId, QByteArray *record)
{
    QByteArray key(240, '\0');
    const int result = VerbaCall<VerbaExtractKeyFn>(
        "ExtractKey", VerbaPath(openDir).constData(), keyId.toLatin1().constData(),
        reinterpret_cast<uint8_t *>(key.data()));
    if (record)
        *record = result == 0 ? key : QByteArray();
    return result;
}

// Lists the key identifiers of one kind. Entry i starts at byte 15 * i, so the third is read from
// byte 30, up to 13 characters. keyIds must not be null, unlike the output parameters of the
// neighbouring functions.
int VerbaSprList(const QString &openDir, const QString &kind, QStringList *keyIds)
{
    keyIds->clear();
    int32_t count = 0;
    char *list = nullptr;
    const QByteArray kindLetter = kind.toLatin1();
    const int result = VerbaCall<VerbaSprListFn>(
        "SprList", VerbaPath(openDir).constData(),
        VerbaCurrentSignKey().mid(4, 6).toLatin1().constData(), &count, &list,
        kindLetter.constData());
    // Without a list there is nothing to copy or release; keyIds stays empty even if the code is
    // 0.
    if (result != 0 || !list)
        return result;
    // 15 bytes an entry, the identifier in the first 13.
    for (int i = 0; i < count; ++i)
        *keyIds << QString::fromLatin1(list + i * 15, qstrnlen(list + i * 15, 13));
    // The identifiers are already copied as strings, so the library's block can go back to it now.
    if (const auto freeMemory = VerbaEntry<VerbaFreeMemoryFn>("FreeMemory"))
        freeMemory(list);
    else
        throw Exception(u"Не найдена функция FreeMemory в WBOTH.DLL"_s);
    return result;
}

// No length is passed to the library, so record must hold a whole key record, such as
// VerbaExtractKey returns. Kind "S" selects the current signature key as the own key; any other
// kind selects the encryption key.
int VerbaAddOpenKey(const QString &openDir, const QByteArray &record, const QString &kind)
{
    return VerbaCall<VerbaAddOpenKeyFn>(
        "AddOpenKey", VerbaPath(openDir).constData(),
        reinterpret_cast<const uint8_t *>(record.constData()),
        VerbaCurrentKeyId(kind == u"S"_s ? "S" : "E").toLatin1().constData(),
        kind.toLatin1().constData());
}

// The own key passed here is the signature key for either kind, unlike in VerbaAddOpenKey.
int VerbaDelOpenKey(const QString &openDir, const QString &keyId, const QString &kind)
{
    return VerbaCall<VerbaDelOpenKeyFn>("DelOpenKey", VerbaPath(openDir).constData(),
                                        keyId.toLatin1().constData(),
                                        VerbaCurrentSignKey().toLatin1().constData(),
                                        kind.toLatin1().constData());
}

// The name part comes from the encryption key for both kinds; only the identifier that follows it
// depends on kind.
int VerbaSignSpr(const QString &openDir, const QString &kind)
{
    return VerbaCall<VerbaSignSprFn>(
        "SignSpr", VerbaPath(openDir).constData(),
        VerbaCurrentCryptKey().mid(4, 6).toLatin1().constData(),
        VerbaCurrentKeyId(kind == u"S"_s ? "S" : "E").toLatin1().constData(),
        kind.toLatin1().constData());
}

// Returns the 32 bytes of the hash as 64 upper-case hexadecimal characters. A failure raises,
// since an empty string could be mistaken for a result.
QString VerbaHashFile(const QString &fileName)
{
    uint8_t hash[32] = {};
    const int code =
        VerbaCall<VerbaHashFileFn>("HashFile", VerbaPath(fileName).constData(), hash);
    if (code != 0)
        throw Exception(u"Ошибка при вычислении хэш-функции файла\rФайл %1, ошибка %2 - %3"_s.arg(
            fileName, QString::number(code), VerbaErrorText(code)));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), 32).toHex().toUpper());
}

} // namespace tarn
