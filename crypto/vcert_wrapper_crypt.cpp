// The wrapper's encryption for named recipients, decryption, certificate searches, revocation
// lists and the tests of certificates.

#include "vcert_wrapper.h"

#include "vcert_errors.h"
#include "vcert_library.h"
#include "vcert_trace.h"

#include <documents/codes/doc_codes.h>
#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// EncryptFile and ContainerEncryptFile pick the network value under the same condition, but the
// two library calls number it differently (5 and 4), so these constants cannot be shared between
// them.
static constexpr uint32_t kEncryptLocal = 1;
static constexpr uint32_t kEncryptNetwork = 5;
static constexpr uint32_t kContainerLocal = 1;
static constexpr uint32_t kContainerNetwork = 4;

static QStringList CryptLines(const QString &text)
{
    // The two-character break stands first in the alternation, so "a\r\nb" splits into "a" and
    // "b"; with \r tried first an empty line would come between them. The expression is static and
    // is built once.
    static const QRegularExpression breaks(u"\r\n|\n|\r"_s);
    return text.split(breaks);
}

// An empty outFile puts the result beside the source under the kCryExt extension; a given name is
// taken as it is.
static QString CryptDefaultOut(const QString &fileName, const QString &outFile)
{
    return outFile.isEmpty() ? ChangeFileExt(fileName, QString::fromUtf16(kCryExt)) : outFile;
}

// Reports "no such owner" through nothingFound instead of raising, so that the callers can go on
// to a network search or note the name. Other failures go to CheckVcert. An empty vector with
// nothingFound false is possible too, when the search succeeds but carries no records, so callers
// must not treat the two as the same.
std::vector<TVcertRecordPtr> TVcertWrapper::FindByOwner(VCERT_CONTEXT context, const QString &owner,
                                                        uint32_t flags, bool *nothingFound)
{
    *nothingFound = false;
    // The parameters hold a bare pointer into this array, so it has to stay alive until
    // VcertFindCert returns.
    const QByteArray name = owner.toUtf8();
    VCERT_FIND_PARAMS params = {};
    params.flags = flags;
    params.owner = name.constData();
    params.mask = VCERT_F_ALL;
    VCERT_FIND_RESULT *found = nullptr;
    const uint32_t code = VcertFindCert(context, &params, &found);
    // The local and the network search have separate codes for an empty outcome; both mean the
    // same to the callers.
    if (code == VCERT_E_NOT_FOUND || code == VCERT_E_NOT_FOUND_NET) {
        *nothingFound = true;
        return {};
    }
    CheckVcert(code);
    std::vector<TVcertRecordPtr> records;
    // A success with a null result is tolerated and gives an empty list.
    for (uint32_t i = 0; found && i < found->count; ++i) {
        records.emplace_back(found->certs[i]);
        found->certs[i] = nullptr; // taken: the result no longer frees it
    }
    if (found)
        VcertFreeFindResult(context, found);
    return records;
}

// The order of the tests matters: IsCertValid raises when the certificate lacks its period fields,
// so a certificate the library does not mark valid is refused before it can raise. The usage test
// runs only when m_requireDepositoryEKU asks for it.
bool TVcertWrapper::IsUsableRecipient(const TCertInfo &cert) const
{
    return (!m_requireDepositoryEKU || IsQVTCert(cert)) && IsCertMarkedValid(cert) &&
           IsCertValid(cert);
}

// Moves the usable records to certs (the others are released at once); whether one was.
static bool CryptTakeUsable(std::vector<TVcertRecordPtr> &found,
                            std::vector<TVcertRecordPtr> &certs,
                            const std::function<bool(const TCertInfo &)> &usable)
{
    bool any = false;
    for (TVcertRecordPtr &record : found) {
        if (usable(CertInfoFrom(*record))) {
            certs.push_back(std::move(record));
            any = true;
        }
    }
    // The moved entries no longer own anything, so this frees the refused records alone. It also
    // leaves the vector empty for callers that assign a second search to it.
    found.clear();
    return any;
}

// Always throws. The format has three places: the general text, the heading and the list of names;
// the callers differ only in whether a line break stands between heading and names. When no name
// was noted, as with a list of blank lines, the general text goes out alone.
void TVcertWrapper::RaiseNoRecipients(const QString &format) const
{
    const QString text =
        u"Сертификаты всех пользователей Участника-получателя закончили действие, либо "
        "находятся в СОС."_s;
    if (m_notFoundRecipients.isEmpty())
        throw ENoValidCertError(text, m_notFoundRecipients);
    // One name per line, each line ended.
    const QString names = m_notFoundRecipients.join(u"\r\n"_s) + u"\r\n"_s;
    // The three values are given to a single arg call, which fills all places in one pass; a name
    // that itself contains "%1" is therefore not expanded.
    throw ENoValidCertError(
        format.arg(text, u"Следующие сертификаты не найдены в справочнике:"_s, names),
        m_notFoundRecipients);
}

// Takes one owner name per line and encrypts for every usable certificate found. A name without
// one does not stop the work: it goes to m_notFoundRecipients, and an error is raised only when no
// certificate is left at all. After a normal return that list is the only sign that some
// recipients were left out.
void TVcertWrapper::EncryptFile(const QString &recipients, const QString &fileName, bool useLdap,
                                const QString &outFile)
{
    // Names noted by an earlier call must not show up in this call's error or list.
    m_notFoundRecipients.clear();
    const uint32_t searchFlags = m_useCryptoServer ? VCERT_FIND_NETWORK : VCERT_FIND_LOCAL;
    const uint32_t encryptFlags = useLdap || m_useCryptoServer ? kEncryptNetwork : kEncryptLocal;
    // Without a session this raises before any search is made.
    const VCERT_CONTEXT context = Current();
    const auto usable = [this](const TCertInfo &cert) { return IsUsableRecipient(cert); };
    std::vector<TVcertRecordPtr> certs;
    for (const QString &line : CryptLines(recipients)) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            continue;
        bool nothing = false;
        // Keeps a name from being searched in the network twice: with the crypto server the first
        // search is already a network one.
        bool networkSearched = searchFlags == VCERT_FIND_NETWORK;
        std::vector<TVcertRecordPtr> found = FindByOwner(context, name, searchFlags, &nothing);
        // The second search rewrites nothing, so the test below sees the outcome of the last
        // search made.
        if (nothing && useLdap && !networkSearched) {
            found = FindByOwner(context, name, VCERT_FIND_NETWORK, &nothing);
            networkSearched = true;
        }
        // The owner is unknown wherever it was looked for; there are no records to test, and the
        // name is noted once.
        if (nothing) {
            m_notFoundRecipients << name;
            continue;
        }
        bool any = CryptTakeUsable(found, certs, usable);
        if (!any && m_useLdap && !networkSearched) {
            found = FindByOwner(context, name, VCERT_FIND_NETWORK, &nothing);
            any = CryptTakeUsable(found, certs, usable);
        }
        if (!any)
            m_notFoundRecipients << name;
    }
    if (certs.empty())
        RaiseNoRecipients(u"%1\r\n%2%3"_s);
    // The library wants an array of plain pointers. They are borrowed from certs, which must stay
    // alive and unchanged until the call is over.
    std::vector<const VCERT_CERT *> array;
    for (const TVcertRecordPtr &record : certs)
        array.push_back(record.get());
    VCERT_ENCRYPT_PARAMS params = {};
    params.flags = encryptFlags;
    params.own = GetCurrentCert().Id();
    params.count = static_cast<uint32_t>(array.size());
    params.recipients = array.data();
    // The path arrays are temporaries; they live to the end of the full expression, so their
    // pointers hold for the whole call. Storing constData() in a variable first would leave it
    // dangling.
    CheckVcert(VcertEncryptFile(context, &params, VcertFilePath(fileName).constData(),
                                VcertFilePath(CryptDefaultOut(fileName, outFile)).constData()));
}

// Collects the usable certificates of all names and marks in used the contexts they serve. Without
// the crypto server every name is looked up in every context, so one name can bring several
// certificates. Names that bring none are added to m_notFoundRecipients, which is not cleared
// here: the caller does that first.
std::vector<TVcertRecordPtr> TVcertWrapper::FindAbonentCerts(const QStringList &recipients,
                                                             std::array<bool, 5> &used)
{
    used.fill(false);
    const auto usable = [this](const TCertInfo &cert) { return IsUsableRecipient(cert); };
    std::vector<TVcertRecordPtr> certs;
    // Marks the context whose own key has the algorithm of each certificate taken since first.
    const auto markUsed = [&](size_t first, int onlyContext) {
        // Starting at first leaves out the certificates of earlier searches; counted again, they
        // could claim further contexts.
        for (size_t k = first; k < certs.size(); ++k) {
            const QString algorithm = QString::fromUtf8(certs[k]->algorithm);
            for (int j = 0; j < m_contextCount; ++j) {
                // With a context given, only that one can be marked. With -1, a certificate goes
                // to the first unmarked context of its algorithm. With own algorithms X, X, Y, two
                // X certificates mark contexts 0 and 1, a Y marks 2, and a third X marks nothing.
                if ((onlyContext < 0 || j == onlyContext) && !(onlyContext < 0 && used[j]) &&
                    algorithm.compare(m_own[static_cast<size_t>(j)].algorithm,
                                      Qt::CaseInsensitive) == 0) {
                    used[static_cast<size_t>(j)] = true;
                    break;
                }
            }
        }
    };
    for (const QString &line : recipients) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            continue;
        bool any = false;
        bool nothing = false;
        // The crypto server is asked once, through the current context, so the certificates have
        // to be matched to contexts by algorithm afterwards.
        if (m_useCryptoServer) {
            std::vector<TVcertRecordPtr> found =
                FindByOwner(Current(), name, VCERT_FIND_NETWORK, &nothing);
            VcertTrace(u"VCERT_FindCert done: "_s + name);
            const size_t first = certs.size();
            any = CryptTakeUsable(found, certs, usable);
            markUsed(first, -1);
        } else {
            for (int j = 0; j < m_contextCount; ++j) {
                const VCERT_CONTEXT context = m_contexts[static_cast<size_t>(j)];
                // Taken before the local search, so that the marking below covers both the local
                // and the network finds of this context.
                const size_t first = certs.size();
                std::vector<TVcertRecordPtr> found =
                    FindByOwner(context, name, VCERT_FIND_LOCAL, &nothing);
                bool anyHere = CryptTakeUsable(found, certs, usable);
                // Covers both cases at once: the owner is absent locally, or all the local records
                // were refused, for example as expired.
                if (!anyHere && m_useLdap) {
                    found = FindByOwner(context, name, VCERT_FIND_NETWORK, &nothing);
                    anyHere = CryptTakeUsable(found, certs, usable);
                }
                markUsed(first, j);
                // One context with a usable certificate is enough for the name to count as found.
                any = any || anyHere;
            }
        }
        if (!any)
            m_notFoundRecipients << name;
    }
    return certs;
}

// Encrypts once for all open contexts, each with its own certificate and its own result code. The
// recipients are chosen by FindAbonentCerts, and its used marks later decide whose result codes
// matter.
void TVcertWrapper::ContainerEncryptFile(const QString &recipients, const QString &fileName,
                                         bool strict, bool useLdap, const QString &outFile)
{
    VcertTrace(u"ContainerEncryptFile: начало"_s);
    Current(); // without a session that is the error, not recipients without certificates
    const uint32_t flags = useLdap || m_useCryptoServer ? kContainerNetwork : kContainerLocal;
    m_notFoundRecipients.clear();
    // This array and results below have five entries and are indexed by context, so m_contextCount
    // must not exceed five.
    std::array<bool, 5> used = {};
    const std::vector<TVcertRecordPtr> certs = FindAbonentCerts(CryptLines(recipients), used);
    VcertTrace(u"ContainerEncryptFile: FindAbonentCerts done"_s);
    if (certs.empty())
        RaiseNoRecipients(u"%1\r\n%2\r\n%3"_s);
    std::vector<const VCERT_CERT *> array;
    for (const TVcertRecordPtr &record : certs)
        array.push_back(record.get());
    // The entries must follow the order of m_contexts, since the library receives both as parallel
    // arrays.
    std::vector<VCERT_CERT_ID> own;
    for (int j = 0; j < m_contextCount; ++j)
        own.push_back(m_own[static_cast<size_t>(j)].cert.Id());
    VCERT_CONTAINER_PARAMS params = {};
    params.flags = flags;
    params.contextCount = static_cast<uint32_t>(m_contextCount);
    params.own = own.data();
    params.count = static_cast<uint32_t>(array.size());
    params.recipients = array.data();
    uint32_t results[5] = {};
    const uint32_t overall = VcertContainerEncryptFile(
        m_contexts.data(), &params, VcertFilePath(fileName).constData(), results,
        VcertFilePath(CryptDefaultOut(fileName, outFile)).constData());
    // A value above 4 is treated as an error code of the whole call. Values from 1 to 4 are not
    // raised by themselves and are left to the test below.
    if (overall > 4)
        CheckVcert(overall);
    // Contexts without a recipient are not checked: with used {true, false} and results {0, 7} the
    // call passes. With an overall value of 2, a strict call raises the first failure among the
    // used contexts, while a call that is not strict returns without looking at results.
    if (overall == 0 || strict) {
        for (int j = 0; j < m_contextCount; ++j) {
            if (used[static_cast<size_t>(j)])
                CheckVcert(results[j]);
        }
    }
}

// Returns library errors as a code instead of letting them out, including those raised by
// CheckVcert or for lack of a session when they are EVCertError; other exceptions still pass
// through. The remembered paths change only on success.
uint32_t TVcertWrapper::DecryptFile(const QString &inFile, const QString &outFile)
{
    // Cleared first, so that a failed decryption does not leave the sender of an earlier file
    // behind.
    m_lastCert.reset();
    try {
        VCERT_DECRYPT_PARAMS params = {};
        params.own = GetCurrentCert().Id();
        VCERT_CERT *sender = nullptr;
        const uint32_t code =
            VcertDecryptFile(Current(), &params, VcertFilePath(inFile).constData(), &sender,
                             VcertFilePath(outFile).constData());
        // Takes ownership before the code is checked, so the record is released even when
        // CheckVcert throws.
        const TVcertRecordPtr senderRecord(sender);
        CheckVcert(code);
        m_lastDecryptIn = inFile;
        m_lastDecryptOut = outFile;
        // A file can be decrypted without a sender record; m_lastCert then stays empty.
        if (senderRecord)
            m_lastCert = CertInfoFrom(*senderRecord);
        return VCERT_OK;
    } catch (const EVCertError &e) {
        return e.Code();
    }
}

// Unlike DecryptFile this raises its errors, so an empty return value means the file was decrypted
// but no sender was given.
std::optional<TCertInfo> TVcertWrapper::ContainerDecryptFile(const QString &inFile,
                                                             const QString &outFile)
{
    m_lastCert.reset();
    std::vector<VCERT_CERT_ID> own;
    for (int j = 0; j < m_contextCount; ++j)
        own.push_back(m_own[static_cast<size_t>(j)].cert.Id());
    VCERT_CONTAINER_PARAMS params = {};
    params.contextCount = static_cast<uint32_t>(m_contextCount);
    params.own = own.data();
    uint32_t results[5] = {};
    VCERT_CERT *sender = nullptr;
    if (m_contextCount == 0)
        Current(); // throws: no session
    const uint32_t overall =
        VcertContainerDecryptFile(m_contexts.data(), &params, VcertFilePath(inFile).constData(),
                                  results, &sender, VcertFilePath(outFile).constData());
    const TVcertRecordPtr senderRecord(sender);
    if (overall > 4)
        CheckVcert(overall);
    // The single codes are examined only when the overall value is 0, and then every context has
    // to have succeeded. With 1 to 4 they are not looked at, and the paths and sender are recorded
    // all the same.
    if (overall == 0) {
        for (int j = 0; j < m_contextCount; ++j)
            CheckVcert(results[j]);
    }
    m_lastDecryptIn = inFile;
    m_lastDecryptOut = outFile;
    if (senderRecord)
        m_lastCert = CertInfoFrom(*senderRecord);
    return m_lastCert;
}

// Searches the local store by the current certificate rather than by an owner name; nothing found
// is an empty list, not an error. The records are copied out, so the result keeps them and frees
// them itself, unlike in FindByOwner, which takes them over.
std::vector<TCertInfo> TVcertWrapper::FindAllCerts()
{
    VCERT_FIND_PARAMS params = {};
    params.flags = VCERT_FIND_LOCAL;
    params.own = GetCurrentCert().Id();
    params.mask = VCERT_F_ALL;
    VCERT_FIND_RESULT *found = nullptr;
    const VCERT_CONTEXT context = Current();
    const uint32_t code = VcertFindCert(context, &params, &found);
    if (code == VCERT_E_NOT_FOUND || code == VCERT_E_NOT_FOUND_NET)
        return {};
    CheckVcert(code);
    std::vector<TCertInfo> certs;
    for (uint32_t i = 0; found && i < found->count; ++i)
        certs.push_back(CertInfoFrom(*found->certs[i]));
    if (found)
        VcertFreeFindResult(context, found);
    return certs;
}

// Raises EFileError with the system's reason when the file cannot be opened, so the callers need
// no check of their own.
static QByteArray CryptReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл «%1»: %2"_s.arg(fileName, file.errorString()));
    return file.readAll();
}

// The file is read first, so an unreadable file is reported before the session is touched. The
// blob only points into bytes, which must outlive the call.
void TVcertWrapper::AddCertificateFile(const QString &fileName)
{
    QByteArray bytes = CryptReadFile(fileName);
    VCERT_BLOB blob = {static_cast<uint32_t>(bytes.size()),
                       reinterpret_cast<unsigned char *>(bytes.data())};
    const VCERT_CERT_ID own = GetCurrentCert().Id();
    CheckVcert(VcertAddCertificate(Current(), &own, &blob));
}

// Works as AddCertificateFile does, with a revocation list in place of a certificate.
void TVcertWrapper::AddCRLFile(const QString &fileName)
{
    QByteArray bytes = CryptReadFile(fileName);
    VCERT_BLOB blob = {static_cast<uint32_t>(bytes.size()),
                       reinterpret_cast<unsigned char *>(bytes.data())};
    const VCERT_CERT_ID own = GetCurrentCert().Id();
    CheckVcert(VcertAddCRL(Current(), &own, &blob));
}

// A value the library refuses is logged and gives an empty result, so that ReadLdapCerts can skip
// it and keep the rest. A missing session is not such a case and still raises.
std::optional<TCertInfo> TVcertWrapper::ParseCert(const QByteArray &der)
{
    VCERT_BLOB blob = {static_cast<uint32_t>(der.size()),
                       reinterpret_cast<unsigned char *>(const_cast<char *>(der.constData()))};
    VCERT_CERT *record = nullptr;
    const uint32_t code = VcertParseCert(Current(), &blob, VCERT_F_ALL, &record);
    // Owned before the test, so a record delivered along with an error code is released too.
    const TVcertRecordPtr owned(record);
    if (code != VCERT_OK || !owned) {
        // Only the digits are put in upper case: code 255 is logged as 0xFF.
        WriteLog(u"Сертификат пропущен: криптобиблиотека его не разобрала (код %1, %2)"_s.arg(
            u"0x"_s + QString::number(code, 16).toUpper(), VcertErrorText(code)));
        return std::nullopt;
    }
    return CertInfoFrom(*owned);
}

// Returns whether the update succeeded. The extended way can deliver text on success as well; on
// failure the text of the error code replaces it. The plain way leaves the text empty on success.
// errorText may be null.
bool TVcertWrapper::UpdateCRLs(bool extended, QString *errorText)
{
    const VCERT_CONTEXT context = Current();
    uint32_t code = VCERT_OK;
    QString text;
    if (extended) {
        QByteArray buffer(65536, '\0');
        code = VcertCtrl(context, VCERT_CTRL_UPDATE_CRLS, buffer.data(), 65536);
        // The text is read up to its first zero. QByteArray keeps a zero after its contents, so
        // the reading ends even if the library fills the whole buffer.
        text = QString::fromUtf8(buffer.constData());
    } else {
        code = VcertUpdateCRLs(context);
    }
    if (code != VCERT_OK)
        text = VcertErrorText(code);
    if (errorText)
        *errorText = text;
    return code == VCERT_OK;
}

// The periods are compared as moments: the library gives them in UTC, and so is the clock read.
bool TVcertWrapper::IsCertValid(const TCertInfo &cert) const
{
    // Mask tells which fields the library filled in. All four bounds are needed; with one missing
    // the question has no answer, and raising keeps that apart from "expired". The searches here
    // ask for VCERT_F_ALL.
    const uint32_t periods =
        VCERT_F_NOT_BEFORE | VCERT_F_NOT_AFTER | VCERT_F_KEY_NOT_BEFORE | VCERT_F_KEY_NOT_AFTER;
    if ((cert.Mask & periods) != periods) {
        throw EVCertError(u"Для сертификата %1\rне заполнены поля \"Действителен с\", "
                          "\"Действителен по\", \r\"Срок действия секретного ключа\"Невозможно "
                          "определить действительность сертификата"_s.arg(cert.Owner),
                          0);
    }
    // Both ends of each period count as inside: at now = 1000 a NotAfter of 1000 still passes,
    // while a KeyNotAfter of 999 refuses the certificate even if its own period runs on.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return cert.NotBefore <= now && now <= cert.NotAfter && cert.KeyNotBefore <= now &&
           now <= cert.KeyNotAfter;
}

// Reads the library's own verdict from the flags; the periods are a separate test in IsCertValid.
bool TVcertWrapper::IsCertMarkedValid(const TCertInfo &cert)
{
    return (cert.Flags & VCERT_CERT_VALID) != 0;
}

// One usage identifier in common with the configured list is enough.
bool TVcertWrapper::IsQVTCert(const TCertInfo &cert) const
{
    bool has = false;
    for (const QString &eku : cert.Ekus)
        has = has || m_qvtEkus.contains(eku);
    VcertTraceError(u"QVTEKU=%1; Cert:%2 has %3"_s.arg(has ? u"True"_s : u"False"_s, cert.Owner,
                                                       cert.Ekus.join(u';')));
    return has;
}

bool TVcertWrapper::IsCurrentCertQVT() const
{
    // The count is tested first, so without a context the answer is false and GetCurrentCert is
    // not asked.
    return m_contextCount > 0 && IsQVTCert(GetCurrentCert());
}

void TVcertWrapper::SetQVTExtUsageOID(const QString &list)
{
    // The text is kept as given beside the parsed list. "a, b" is parsed into "a" and "b"; split
    // keeps empty items, so they enter the list too.
    m_qvtEkuText = list;
    m_qvtEkus.clear();
    for (const QString &item : list.split(u','))
        m_qvtEkus << item.trimmed();
    VcertTrace(u"SetQVTExtUsageOID("_s + list + u')');
    VcertTrace(u"FQvtEKUOIdList.Count = %1"_s.arg(m_qvtEkus.size()));
    for (const QString &item : std::as_const(m_qvtEkus))
        VcertTrace(u"  -"_s + item);
}

QString TVcertWrapper::GetEKUName(const QString &list)
{
    // A usage without a known long name is shown by the given text itself.
    return m_ekus.Get(m_profileFile).LongName(list).value_or(list);
}

} // namespace tarn
