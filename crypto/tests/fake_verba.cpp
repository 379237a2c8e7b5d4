// A second crypto library for the binding's tests, never installed. The loaded keys are the
// files "S" and "E" (their identifiers) in the folder TARN_TEST_VERBA_MEDIUM, the medium the
// key programs would fill. A key directory holds 240-byte key files "<id>.key" and the alias
// index "keys.idx" of "id=name" lines in the DOS code page. Signatures are the signer's
// identifier and a SHA-256 of the file. An encrypted file is "CRY1", the sender's and the
// recipients' numbers (16 bits each, the list ended by 0) and the plain bytes: enough to tell
// whom a file was made for.

#include <crypto/verba_entries.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

// The binding looks the entries up by name at run time, so they need unmangled names and must stay
// visible even in a build that hides symbols by default.
#define FAKE_VERBA_API extern "C" __attribute__((visibility("default")))

// The directory given to the last SignInit. CheckFileSeparate gets no directory of its own and
// looks the signer's name up here.
static QByteArray g_openDir;

// An unreadable file and an empty one both give empty bytes; only ok tells them apart.
static QByteArray ReadAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

static QString Local(const char *path)
{
    return QFile::decodeName(path);
}

// The index's name for id; 122 without an index, 120 when it is empty, 117 without the id.
static int16_t FindAlias(const char *dir, const QByteArray &id, QByteArray *name)
{
    bool ok = false;
    const QByteArray index = ReadAll(QDir(Local(dir)).filePath(u"keys.idx"_qs), &ok);
    if (!ok)
        return 122;
    // An index of nothing but blank lines counts as empty too.
    if (index.trimmed().isEmpty())
        return 120;
    for (const QByteArray &line : index.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Splits at the first '=' and trims both sides: "A1 = Bank=2" gives the id "A1" and the
        // name "Bank=2". A line without '=' or with nothing before it is passed over, and the
        // first match wins.
        if (eq > 0 && line.left(eq).trimmed() == id) {
            *name = line.mid(eq + 1).trimmed();
            return 0;
        }
    }
    return 117;
}

static QString IndexPath(const char *dir)
{
    return QDir(Local(dir)).filePath(u"keys.idx"_qs);
}

// On failure hash still receives a digest, that of no bytes, so callers go by the returned value
// alone.
static bool FileHash(const char *file, QByteArray *hash)
{
    bool ok = false;
    *hash = QCryptographicHash::hash(ReadAll(Local(file), &ok), QCryptographicHash::Sha256);
    return ok;
}

// The kind is itself the file name on the medium. An unset variable, an unreadable file and a
// blank one all give 6, as if no key were loaded.
FAKE_VERBA_API int16_t GetCurrID(char *id, const char *kind)
{
    const char *medium = std::getenv("TARN_TEST_VERBA_MEDIUM");
    bool ok = false;
    const QByteArray value =
        medium ? ReadAll(QDir(Local(medium)).filePath(QString::fromLatin1(kind)), &ok).trimmed()
               : QByteArray();
    if (!ok || value.isEmpty())
        return 6;
    // strncpy fills all 82 bytes, with zeros after a short identifier, so id must have room for
    // them.
    std::strncpy(id, value.constData(), 82);
    return 0;
}

FAKE_VERBA_API int16_t SignInit(const char *secretDir, const char *openDir)
{
    // Kept even when the secret directory is missing and the answer is 36.
    g_openDir = openDir;
    return QFileInfo(Local(secretDir)).isDir() ? 0 : 36;
}

FAKE_VERBA_API int16_t CryptoInit(const char *secretDir, const char *)
{
    return QFileInfo(Local(secretDir)).isDir() ? 0 : 36;
}

FAKE_VERBA_API int16_t SignDone()
{
    return 0;
}

FAKE_VERBA_API int16_t CryptoDone()
{
    return 0;
}

FAKE_VERBA_API int16_t GetAlias(const char *dir, const char *keyId, char *name)
{
    QByteArray alias;
    const int16_t result = FindAlias(dir, keyId, &alias);
    // The name is written only on success, and then as 120 bytes, zeros included.
    if (result == 0)
        std::strncpy(name, alias.constData(), 120);
    return result;
}

FAKE_VERBA_API int16_t SignSpr(const char *dir, const char *, const char *keyId, const char *)
{
    // Every signing is noted, so the tests see when the directory was signed again.
    QFile log(QDir(Local(dir)).filePath(u"signs.log"_qs));
    // Written before the checks below, so a signing that fails is noted as well.
    if (log.open(QIODevice::Append))
        log.write(QByteArray(keyId) + '\n');
    QByteArray alias;
    const int16_t result = FindAlias(dir, keyId, &alias);
    if (result != 0)
        return result;
    const QFileInfo key(QDir(Local(dir)).filePath(QString::fromLatin1(keyId) + u".key"_qs));
    // QFileInfo gives size 0 for a file that does not exist, so a missing key answers 121 just as
    // one of the wrong length does.
    return key.size() == 240 ? 0 : 121;
}

FAKE_VERBA_API int16_t HashFile(const char *file, uint8_t *hash)
{
    QByteArray digest;
    if (!FileHash(file, &digest))
        return 21;
    std::memcpy(hash, digest.constData(), 32);
    return 0;
}

FAKE_VERBA_API int16_t SignFileSeparate(const char *file, const char *keyId, const char *signFile)
{
    QByteArray digest;
    if (!FileHash(file, &digest))
        return 21;
    // The identifier takes 13 zero-filled bytes, of which at most 12 are copied, so it always ends
    // in a zero. With the 32 bytes of the digest that makes the 45 that are checked here and in
    // CheckFileSeparate.
    QByteArray id(13, '\0');
    std::strncpy(id.data(), keyId, 12);
    QFile out(Local(signFile));
    if (!out.open(QIODevice::WriteOnly) || out.write(id + digest) != 45)
        return 22;
    return 0;
}

FAKE_VERBA_API int16_t CheckFileSeparate(const char *file, uint8_t *count,
                                         VerbaCheckResult **results, const char *signFile)
{
    bool ok = false;
    const QByteArray signature = ReadAll(Local(signFile), &ok);
    if (!ok || signature.size() != 45)
        return 30;
    QByteArray digest;
    if (!FileHash(file, &digest))
        return 21;
    // calloc leaves the name empty when the signer has no alias, which does not fail the check.
    // The caller owns the record and gives it back through FreeMemory.
    auto *result = static_cast<VerbaCheckResult *>(std::calloc(1, sizeof(VerbaCheckResult)));
    std::memcpy(result->keyId, signature.constData(), 13);
    QByteArray alias;
    FindAlias(g_openDir.constData(), QByteArray(result->keyId), &alias);
    std::strncpy(result->signerName, alias.constData(), 120);
    result->number = 1;
    // A changed file is not an error of the call: the verdict becomes 1 while the function still
    // returns 0.
    result->verdict = signature.mid(13) == digest ? 0 : 1;
    result->dosDateTime = 0x5A210000;
    *count = 1;
    *results = result;
    return 0;
}

static constexpr char kCryMagic[] = "CRY1";

FAKE_VERBA_API int16_t EnCryptFile(const char *in, const char *out, uint16_t sender,
                                   const uint16_t *recipients, const char *)
{
    bool ok = false;
    const QByteArray plain = ReadAll(Local(in), &ok);
    if (!ok)
        return 21;
    QByteArray envelope(kCryMagic);
    // Numbers go in with the machine's own byte order, and DeCryptFile reads them back the same
    // way.
    const auto put = [&envelope](uint16_t n) { envelope.append(reinterpret_cast<char *>(&n), 2); };
    put(sender);
    // The list ends at 0 on both sides, so 0 cannot be a recipient. Sender 5 with recipients 7 and
    // 9 gives "CRY1", 5, 7, 9, 0: 12 bytes before the plain ones.
    for (const uint16_t *r = recipients; *r; ++r)
        put(*r);
    put(0);
    QFile file(Local(out));
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope + plain) != envelope.size() + plain.size())
        return 23;
    return 0;
}

FAKE_VERBA_API int16_t DeCryptFile(const char *in, const char *out, uint16_t own)
{
    bool ok = false;
    const QByteArray envelope = ReadAll(Local(in), &ok);
    if (!ok)
        return 21;
    if (!envelope.startsWith(kCryMagic))
        return 29;
    // Starts at 6, past the mark and the sender's number. A sender who is not also listed as a
    // recipient therefore cannot decrypt the file.
    qsizetype at = qstrlen(kCryMagic) + 2;
    bool forMe = false;
    for (;; at += 2) {
        // A list cut off before its closing 0 is refused rather than read past the end.
        if (at + 2 > envelope.size())
            return 29;
        uint16_t n = 0;
        std::memcpy(&n, envelope.constData() + at, 2);
        if (n == 0)
            break;
        // The loop goes on after a match, because the plain bytes start only behind the closing 0.
        // With recipients 7 and 9 that 0 is at 10 and the text at 12.
        forMe = forMe || n == own;
    }
    if (!forMe)
        return 6;
    // Opened only after the checks, so a refused envelope leaves an existing output file as it
    // was.
    QFile file(Local(out));
    const QByteArray plain = envelope.mid(at + 2);
    if (!file.open(QIODevice::WriteOnly) || file.write(plain) != plain.size())
        return 23;
    return 0;
}

// Matches the calloc in CheckFileSeparate and the malloc in SprList.
FAKE_VERBA_API void FreeMemory(void *memory)
{
    std::free(memory);
}

FAKE_VERBA_API int16_t ExtractKey(const char *dir, const char *keyId, uint8_t *key)
{
    bool ok = false;
    const QByteArray record =
        ReadAll(QDir(Local(dir)).filePath(QString::fromLatin1(keyId) + u".key"_qs), &ok);
    if (!ok)
        return 117;
    // Checked before the copy, which reads exactly 240 bytes; the caller's buffer must hold as
    // many.
    if (record.size() != 240)
        return 121;
    std::memcpy(key, record.constData(), 240);
    return 0;
}

FAKE_VERBA_API int16_t SprList(const char *dir, const char *, int32_t *count, char **list,
                               const char *kind)
{
    bool ok = false;
    const QByteArray index = ReadAll(IndexPath(dir), &ok);
    if (!ok)
        return 122;
    // The length of an identifier tells its kind: 12 characters for 'S', 10 for anything else.
    // Lines of other lengths are left out.
    const int size = kind[0] == 'S' ? 12 : 10;
    QByteArray entries;
    for (const QByteArray &line : index.split('\n')) {
        const QByteArray id = line.left(line.indexOf('='));
        // Each identifier fills a slot of 15 bytes padded with zeros, so two of them give 30 bytes
        // and a count of 2. The count is taken from that length.
        if (line.contains('=') && id.size() == size)
            entries += id.leftJustified(15, '\0');
    }
    *count = static_cast<int32_t>(entries.size() / 15);
    *list = static_cast<char *>(std::malloc(static_cast<size_t>(entries.size()) + 1));
    std::memcpy(*list, entries.constData(), static_cast<size_t>(entries.size()));
    return 0;
}

// The record's identifier is in its first 13 bytes; the owner's name is the identifier.
FAKE_VERBA_API int16_t AddOpenKey(const char *dir, const uint8_t *key, const char *, const char *)
{
    // The length is capped at 13, so an identifier with no closing zero does not run on into the
    // rest of the record.
    const QByteArray id(reinterpret_cast<const char *>(key), qstrnlen(reinterpret_cast<const char *>(key), 13));
    QFile file(QDir(Local(dir)).filePath(QString::fromLatin1(id) + u".key"_qs));
    QFile index(IndexPath(dir));
    if (!file.open(QIODevice::WriteOnly) || !index.open(QIODevice::Append))
        return 109;
    file.write(reinterpret_cast<const char *>(key), 240);
    // Adding the same identifier again rewrites its key file and appends a second line. FindAlias
    // stops at the first, and DelOpenKey drops both.
    index.write(id + '=' + id + '\n');
    return 0;
}

FAKE_VERBA_API int16_t DelOpenKey(const char *dir, const char *keyId, const char *, const char *)
{
    bool ok = false;
    const QByteArray index = ReadAll(IndexPath(dir), &ok);
    if (!ok)
        return 122;
    QByteArray kept;
    bool found = false;
    for (const QByteArray &line : index.split('\n')) {
        // Splitting after the last newline yields an empty piece, which would otherwise add a
        // blank line at each deletion.
        if (line.isEmpty())
            continue;
        if (line.left(line.indexOf('=')) == keyId)
            found = true;
        else
            kept += line + '\n';
    }
    // Returns before the index is opened for writing, so an unknown identifier changes nothing.
    if (!found)
        return 117;
    QFile out(IndexPath(dir));
    if (!out.open(QIODevice::WriteOnly))
        return 109;
    out.write(kept);
    // The result is not looked at: an identifier that had an index line but no key file still
    // counts as deleted.
    QFile::remove(QDir(Local(dir)).filePath(QString::fromLatin1(keyId) + u".key"_qs));
    return 0;
}
