/*
 * Checks the VCERT_* entry points against the openssl command line: much of what the library
 * signs, encrypts or hashes is checked by openssl, and the library reads what openssl made, so a
 * mistake the library makes alike in both directions still shows. Each test has a temporary
 * directory of its own, while the PKI is shared; tests that add to the local store work on a copy.
 * The fixture's helpers wrap the calls, pass empty paths as null and copy results out before
 * freeing them.
 */
#include "vcert_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Gives a record back through VCERT_FreeCert. The context passed is null, so a record need not
// carry a pointer to the session it came from.
struct CertRecordFree
{
    void operator()(VCERT_CERT *r) const { VCERT_FreeCert(nullptr, r); }
};
using CertRecord = std::unique_ptr<VCERT_CERT, CertRecordFree>;

// What one verification gave: the code of the call and, per signature, a status and an owner.
// Equal indexes in the two vectors belong to the same signature; both are empty when the library
// returned no result.
struct Verdicts
{
    uint32_t result = 0;
    std::vector<uint32_t> statuses;
    std::vector<std::string> owners;

    // Signer infos are a DER SET: their order in the file is the encoding's, not the signing's.
    std::vector<std::pair<std::string, uint32_t>> Sorted() const
    {
        std::vector<std::pair<std::string, uint32_t>> pairs;
        for (size_t i = 0; i < statuses.size(); ++i)
            pairs.emplace_back(owners[i], statuses[i]);
        // Pairs compare by owner first, so "Other Participant" comes before "Own Participant" ('t'
        // before 'w'), and expected lists must be written in that order.
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
};

class VcertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the bodies use the PKI without
        // asking again.
        ASSERT_TRUE(m_pki.Ready()) << m_pki.Error().toStdString();
        ASSERT_TRUE(m_tmp.isValid());
    }

    QString Tmp(const QString &name) const { return m_tmp.filePath(name); }
    QString Pki(const QString &name) const { return m_pki.File(name); }
    static QByteArray Path(const QString &path) { return QFile::encodeName(path); }

    // Replaces an earlier file of the same name. The file is closed on return, so its bytes are
    // written out before the library or openssl opens the path.
    QString WriteTmp(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Tmp(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Filler that depends on the index alone, so two calls with one size give equal bytes. Byte 1,
    // for example, is 7919 >> 3 = 989, cut to 0xDD.
    static QByteArray SomeData(int size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 7919) >> 3);
        return data;
    }

    // A record of a certificate file, as the program gets it from a search.
    static CertRecord Parse(const VcertSession &session, const QString &pem)
    {
        QByteArray bytes = ReadAll(pem);
        VCERT_BLOB blob{static_cast<uint32_t>(bytes.size()),
                        reinterpret_cast<unsigned char *>(bytes.data())};
        VCERT_CERT *cert = nullptr;
        EXPECT_EQ(VCERT_ParseCert(session.Context(), &blob, VCERT_F_ALL, &cert), VCERT_OK);
        return CertRecord(cert);
    }

    static Verdicts Verify(const VcertSession &session, const QString &data, const QString &sig)
    {
        VCERT_VERIFY_PARAMS params = {};
        // 11 is 9 with the bit of value 2 added, used here when the content lies in a file of its
        // own. The tests' signing flags differ by the same bit: 3 for a detached signature, 1 for
        // an attached one.
        params.flags = data.isEmpty() ? 9 : 11;
        params.mask = VCERT_F_ALL;
        VCERT_VERIFY_RESULT *result = nullptr;
        Verdicts v;
        // The arrays made by Path() are temporaries that live until the end of this whole
        // statement, so their pointers hold during the call; stored in a variable first, they
        // would dangle.
        v.result = VCERT_VerifyFile(session.Context(), &params,
                                    data.isEmpty() ? nullptr : Path(data).constData(),
                                    Path(sig).constData(), nullptr, &result);
        for (uint32_t i = 0; result && i < result->count; ++i) {
            v.statuses.push_back(result->items[i].status);
            // A signature without a certificate gets an empty owner, which keeps both vectors at
            // one length.
            v.owners.push_back(result->items[i].cert ? result->items[i].cert->owner : "");
        }
        VCERT_FreeVerifyResult(session.Context(), result);
        return v;
    }

    // With existing set, the new signature is added to those in that file; out may name the same
    // file.
    static uint32_t Sign(const VcertSession &session, const QString &data, const QString &existing,
                         const QString &out, uint32_t flags)
    {
        VCERT_SIGN_PARAMS params = {};
        params.flags = flags;
        return VCERT_SignFile(
            session.Context(), &params, data.isEmpty() ? nullptr : Path(data).constData(),
            existing.isEmpty() ? nullptr : Path(existing).constData(), Path(out).constData());
    }

    // A VcertSession can be neither copied nor moved. The braced return builds it directly in the
    // caller's variable, which works only while its constructor is not explicit.
    VcertSession OwnSession() const { return {Pki(u"own.pse"_s), Pki(u"local.gdbm"_s)}; }
    VcertSession ParticipantSession() const
    {
        return {Pki(u"participant.pse"_s), Pki(u"local.gdbm"_s)};
    }

    const TestPki &m_pki = TestPki::Instance();
    QTemporaryDir m_tmp;
};

TEST_F(VcertTest, DetachedSignatureOfTwoSignersVerifiesWithOpensslCms)
{
    const QString data = WriteTmp(u"data.bin"_s, SomeData(100000));
    const QString sig = Tmp(u"data.bin.SGN"_s);
    const VcertSession own = OwnSession();
    const VcertSession other = ParticipantSession();
    ASSERT_EQ(own.Result(), VCERT_OK);
    ASSERT_EQ(other.Result(), VCERT_OK);
    ASSERT_EQ(Sign(own, data, {}, sig, 3), VCERT_OK);
    // The second signer adds to the file, as signing "to the existing signature" does.
    ASSERT_EQ(Sign(other, data, sig, sig, 3), VCERT_OK);

    // openssl accepts the file only when each signature in it verifies and each signer's chain
    // leads to root.pem, so this covers both signers at once.
    EXPECT_EQ(m_pki.Openssl({u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                             sig, u"-content"_s, data, u"-CAfile"_s, Pki(u"root.pem"_s), u"-out"_s,
                             Tmp(u"out.bin"_s)}),
              0);
    const Verdicts v = Verify(own, data, sig);
    EXPECT_EQ(v.result, VCERT_OK);
    EXPECT_EQ(v.Sorted(),
              (std::vector<std::pair<std::string, uint32_t>>{
                  {"Other Participant", VCERT_SIG_VALID}, {"Own Participant", VCERT_SIG_VALID}}));
}

TEST_F(VcertTest, AttachedSignatureVerifiesWithOpensslCmsAndGivesContentBack)
{
    const QByteArray bytes = SomeData(5000);
    const QString data = WriteTmp(u"data.bin"_s, bytes);
    const QString signedFile = Tmp(u"data.p7s"_s);
    const VcertSession own = OwnSession();
    ASSERT_EQ(Sign(own, data, {}, signedFile, 1), VCERT_OK);
    // Without -content openssl has to find the content inside the signed file; what it writes out
    // is then compared with the original bytes.
    EXPECT_EQ(
        m_pki.Openssl({u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                       signedFile, u"-CAfile"_s, Pki(u"root.pem"_s), u"-out"_s, Tmp(u"out.bin"_s)}),
        0);
    EXPECT_EQ(ReadAll(Tmp(u"out.bin"_s)), bytes);

    VCERT_SIGNED_INFO *info = nullptr;
    ASSERT_EQ(VCERT_SignedInfoFile(own.Context(), Path(signedFile).constData(), &info), VCERT_OK);
    EXPECT_EQ(info->count, 1u);
    VCERT_FreeSignedInfoResult(own.Context(), info);
}

// What openssl cms signs, the layer verifies, each signature with its own verdict.
TEST_F(VcertTest, OpensslSignaturesGetTheirOwnVerdicts)
{
    struct Case
    {
        const char *signer;
        bool tamper;
        uint32_t status;
    };
    // BAD comes from altered data alone: Session::ChainStatus never returns it. The other verdicts
    // are those of the chain: no trusted anchor, a date out of range, or a revocation.
    const Case cases[] = {
        {"own", false, VCERT_SIG_VALID},       {"participant", false, VCERT_SIG_VALID},
        {"own", true, VCERT_SIG_BAD},          {"stranger", false, VCERT_SIG_UNTRUSTED},
        {"expired", false, VCERT_SIG_EXPIRED}, {"revoked", false, VCERT_SIG_REVOKED},
    };
    const VcertSession own = OwnSession();
    ASSERT_EQ(own.Result(), VCERT_OK);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.signer) + (c.tamper ? " tampered" : ""));
        const QString name = QString::fromLatin1(c.signer);
        const QString data = WriteTmp(u"data.bin"_s, SomeData(3000));
        const QString sig = Tmp(u"data.SGN"_s);
        // Without -nodetach openssl leaves the content out, so Verify needs the data file too.
        // -binary stops it from converting line ends, which could make the signed bytes differ
        // from the file's.
        ASSERT_EQ(m_pki.Openssl({u"cms"_s, u"-sign"_s, u"-binary"_s, u"-in"_s, data, u"-signer"_s,
                                 Pki(name + u".pem"_s), u"-inkey"_s, Pki(name + u".key"_s),
                                 u"-outform"_s, u"DER"_s, u"-out"_s, sig}),
                  0);
        // Done after signing, so the signature still covers the old bytes. Byte 0 of SomeData is
        // 0, so "!" does change it, and the length stays 3000.
        if (c.tamper)
            WriteTmp(u"data.bin"_s, SomeData(3000).replace(0, 1, "!"));
        const Verdicts v = Verify(own, data, sig);
        EXPECT_EQ(v.statuses, std::vector<uint32_t>{c.status});
        // A verdict other than valid fails the whole call, yet the result with its statuses is
        // still handed out.
        EXPECT_EQ(v.result, c.status == VCERT_SIG_VALID ? VCERT_OK : VCERT_E_SIGNATURE);
    }
}

TEST_F(VcertTest, OneBadSignerDoesNotSpoilTheOthers)
{
    const QString data = WriteTmp(u"data.bin"_s, SomeData(2000));
    const QString sig = Tmp(u"data.SGN"_s);
    // openssl pairs each -inkey with the -signer before it, so these arguments must keep their
    // order.
    ASSERT_EQ(m_pki.Openssl({u"cms"_s, u"-sign"_s, u"-binary"_s, u"-in"_s, data, u"-signer"_s,
                             Pki(u"revoked.pem"_s), u"-inkey"_s, Pki(u"revoked.key"_s),
                             u"-signer"_s, Pki(u"participant.pem"_s), u"-inkey"_s,
                             Pki(u"participant.key"_s), u"-outform"_s, u"DER"_s, u"-out"_s, sig}),
              0);
    const VcertSession own = OwnSession();
    const Verdicts v = Verify(own, data, sig);
    // The code speaks for the file as a whole; who signed validly can be told only from the single
    // statuses.
    EXPECT_EQ(v.result, VCERT_E_SIGNATURE);
    EXPECT_EQ(v.Sorted(), (std::vector<std::pair<std::string, uint32_t>>{
                              {"Other Participant", VCERT_SIG_VALID},
                              {"Revoked Participant", VCERT_SIG_REVOKED}}));
}

TEST_F(VcertTest, MixedGostEnvelopeDecryptsWithOpensslCmsForEachRecipient)
{
    const QByteArray bytes = SomeData(70000);
    const QString data = WriteTmp(u"data.bin"_s, bytes);
    const QString cry = Tmp(u"data.CRY"_s);
    const VcertSession own = OwnSession();
    // One recipient has a GOST 2012 key and the other a GOST 2001 key, so a single envelope has to
    // serve both algorithms.
    const CertRecord a = Parse(own, Pki(u"own.pem"_s));
    const CertRecord b = Parse(own, Pki(u"participant.pem"_s));
    const VCERT_CERT *recipients[] = {a.get(), b.get()};
    VCERT_ENCRYPT_PARAMS params = {};
    params.flags = 1;
    params.count = 2;
    params.recipients = recipients;
    ASSERT_EQ(
        VCERT_EncryptFile(own.Context(), &params, Path(data).constData(), Path(cry).constData()),
        VCERT_OK);
    for (const QString &name : {u"own"_s, u"participant"_s}) {
        SCOPED_TRACE(name.toStdString());
        // A separate output for each recipient: a file left by the first cannot pass for the
        // second one's result.
        const QString out = Tmp(name + u".out"_s);
        EXPECT_EQ(m_pki.Openssl({u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s,
                                 u"-in"_s, cry, u"-recip"_s, Pki(name + u".pem"_s), u"-inkey"_s,
                                 Pki(name + u".key"_s), u"-out"_s, out}),
                  0);
        EXPECT_EQ(ReadAll(out), bytes);
    }
}

TEST_F(VcertTest, OpensslEnvelopeDecryptsForEachRecipientAndNotForOthers)
{
    const QByteArray bytes = SomeData(40000);
    const QString data = WriteTmp(u"data.bin"_s, bytes);
    const QString cry = Tmp(u"data.CRY"_s);
    ASSERT_EQ(m_pki.Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s, data,
                             u"-outform"_s, u"DER"_s, u"-out"_s, cry, Pki(u"own.pem"_s),
                             Pki(u"participant.pem"_s)}),
              0);
    const VcertSession own = OwnSession();
    const VcertSession other = ParticipantSession();
    for (const VcertSession *session : {&own, &other}) {
        const QString out = Tmp(u"plain.bin"_s);
        VCERT_CERT *sender = nullptr;
        ASSERT_EQ(VCERT_DecryptFile(session->Context(), nullptr, Path(cry).constData(), &sender,
                                    Path(out).constData()),
                  VCERT_OK);
        EXPECT_EQ(ReadAll(out), bytes);
        VCERT_FreeCert(session->Context(), sender);
    }

    // The envelope is overwritten with one for depo.pem alone. It is well formed, but no key in
    // the session's store fits it, and that has a code different from a damaged file's.
    ASSERT_EQ(m_pki.Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s, data,
                             u"-outform"_s, u"DER"_s, u"-out"_s, cry, Pki(u"depo.pem"_s)}),
              0);
    EXPECT_EQ(VCERT_DecryptFile(own.Context(), nullptr, Path(cry).constData(), nullptr,
                                Path(Tmp(u"x.bin"_s)).constData()),
              VCERT_E_NO_RECIPIENT);
}

// Every form another program may write an envelope in decrypts to the same bytes, into a file
// its owner alone may read; a cut envelope is refused and leaves nothing behind.
TEST_F(VcertTest, EnvelopesInEveryFormDecryptIntoAFileOfTheOwnersAlone)
{
    const QByteArray bytes = SomeData(300000);
    const QString data = WriteTmp(u"data.bin"_s, bytes);
    const VcertSession own = OwnSession();
    const CertRecord recipient = Parse(own, Pki(u"own.pem"_s));
    const VCERT_CERT *recipients[] = {recipient.get()};
    VCERT_ENCRYPT_PARAMS params = {};
    params.flags = 1;
    params.count = 1;
    params.recipients = recipients;
    ASSERT_EQ(VCERT_EncryptFile(own.Context(), &params, Path(data).constData(),
                                Path(Tmp(u"ours.CRY"_s)).constData()),
              VCERT_OK);
    // openssl takes the recipient certificates as its last arguments, so the options of each form
    // go in before own.pem.
    const auto openssl = [&](const QString &name, const QStringList &form) {
        return m_pki.Openssl(QStringList{u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s,
                                         u"-in"_s, data, u"-out"_s, Tmp(name)}
                             + form + QStringList{Pki(u"own.pem"_s)});
    };
    // The definite form states its lengths in front; -stream writes the content as a series of
    // strings with no total length, each open level ended by a closing mark; PEM is the base64
    // text form.
    ASSERT_EQ(openssl(u"definite.CRY"_s, {u"-outform"_s, u"DER"_s}), 0);
    ASSERT_EQ(openssl(u"indefinite.CRY"_s, {u"-stream"_s, u"-outform"_s, u"DER"_s}), 0);
    ASSERT_EQ(openssl(u"pem.CRY"_s, {u"-outform"_s, u"PEM"_s}), 0);
    for (const QString &name :
         {u"ours.CRY"_s, u"definite.CRY"_s, u"indefinite.CRY"_s, u"pem.CRY"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString out = Tmp(name + u".zip"_s);
        ASSERT_EQ(VCERT_DecryptFile(own.Context(), nullptr, Path(Tmp(name)).constData(), nullptr,
                                    Path(out).constData()),
                  VCERT_OK);
        EXPECT_EQ(ReadAll(out), bytes);
        // On Unix Qt reports the owner's rights and, separately, those of the current user. The
        // test owns the file, so read and write for its owner alone show as these four flags.
        EXPECT_EQ(QFile::permissions(out), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                               | QFile::WriteUser);
    }

    // Broken envelopes: cut, or (streamed ones, read string by string) with a string's header
    // spoilt, a closing missing or bytes after the last one.
    const QByteArray whole = ReadAll(Tmp(u"definite.CRY"_s));
    const QByteArray streamed = ReadAll(Tmp(u"indefinite.CRY"_s));
    // A level of indefinite length is closed by two zero bytes. Ten of them close five levels: the
    // outer sequence, its [0], the enveloped data, the encrypted content info and the [0] around
    // the strings. So cutting 2 bytes below removes exactly one closing.
    ASSERT_TRUE(streamed.endsWith(QByteArray(10, '\0')));
    // A0 80 opens the [0] of indefinite length around the content and 04 is the tag of its first
    // octet string; adding 2 steps onto that tag. If nothing is found, -1 + 2 = 1 and the
    // assertion below stops the test.
    const qsizetype firstString = streamed.indexOf("\xA0\x80\x04", 0x100) + 2;
    ASSERT_GT(firstString, 2);
    QByteArray spoilt = streamed;
    // 05 is the ASN.1 tag of NULL, so a string is no longer announced there, while the lengths and
    // the closings stay as they were.
    spoilt[firstString] = '\x05';
    const struct
    {
        const char *what;
        QByteArray bytes;
    } broken[] = {
        {"cut", whole.left(whole.size() - 1000)},
        {"streamed, cut", streamed.left(streamed.size() / 2)},
        {"streamed, a closing missing", streamed.left(streamed.size() - 2)},
        {"streamed, a byte after the end", streamed + QByteArray(1, '\0')},
        {"streamed, a string that is none", spoilt},
    };
    for (const auto &c : broken) {
        SCOPED_TRACE(c.what);
        const QString file = WriteTmp(u"broken.CRY"_s, c.bytes);
        // Taken after broken.CRY is written, so both listings contain it and any further file
        // listed afterwards is one the failed call left.
        const QStringList before = QDir(m_tmp.path()).entryList(QDir::Files);
        EXPECT_EQ(VCERT_DecryptFile(own.Context(), nullptr, Path(file).constData(), nullptr,
                                    Path(Tmp(u"broken.zip"_s)).constData()),
                  VCERT_E_FORMAT);
        EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files), before);
    }
}

TEST_F(VcertTest, DetachAndAttachKeepTheSignatureValid)
{
    const QByteArray bytes = SomeData(4000);
    const QString data = WriteTmp(u"data.bin"_s, bytes);
    const VcertSession own = OwnSession();
    ASSERT_EQ(Sign(own, data, {}, Tmp(u"signed.p7s"_s), 1), VCERT_OK);
    // Splits the signed file into content and signature. The signature survives this and the
    // joining below because it covers the content's bytes, not the place where they are kept.
    ASSERT_EQ(VCERT_DetachSignFile(own.Context(), Path(Tmp(u"signed.p7s"_s)).constData(),
                                   Path(Tmp(u"content.bin"_s)).constData(),
                                   Path(Tmp(u"content.SGN"_s)).constData()),
              VCERT_OK);
    EXPECT_EQ(ReadAll(Tmp(u"content.bin"_s)), bytes);
    EXPECT_EQ(Verify(own, Tmp(u"content.bin"_s), Tmp(u"content.SGN"_s)).result, VCERT_OK);
    ASSERT_EQ(VCERT_AttachSignFile(own.Context(), Path(data).constData(),
                                   Path(Tmp(u"content.SGN"_s)).constData(),
                                   Path(Tmp(u"again.p7s"_s)).constData()),
              VCERT_OK);
    EXPECT_EQ(m_pki.Openssl({u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                             Tmp(u"again.p7s"_s), u"-CAfile"_s, Pki(u"root.pem"_s), u"-out"_s,
                             Tmp(u"out.bin"_s)}),
              0);
}

TEST_F(VcertTest, FindsCertificatesByOwnerWithTheirValidity)
{
    const VcertSession own = OwnSession();
    struct Case
    {
        const char *owner;
        bool valid;
        const char *algorithm;
    };
    // The search finds expired, revoked and untrusted certificates as well; only the
    // VCERT_CERT_VALID flag tells them apart, so a caller has to look at it.
    const Case cases[] = {
        {"Other Participant", true, "GOST R 34.10-2001"},
        {"Depository", true, "GOST R 34.10-2012 256"},
        {"Expired Participant", false, "GOST R 34.10-2012 256"},
        {"Revoked Participant", false, "GOST R 34.10-2012 256"},
        {"Stranger", false, "GOST R 34.10-2012 256"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner);
        VCERT_FIND_PARAMS params = {};
        params.owner = c.owner;
        params.mask = VCERT_F_ALL;
        VCERT_FIND_RESULT *result = nullptr;
        ASSERT_EQ(VCERT_FindCert(own.Context(), &params, &result), VCERT_OK);
        ASSERT_EQ(result->count, 1u);
        const VCERT_CERT *cert = result->certs[0];
        EXPECT_STREQ(cert->owner, c.owner);
        EXPECT_STREQ(cert->algorithm, c.algorithm);
        EXPECT_EQ((cert->flags & VCERT_CERT_VALID) != 0, c.valid);
        // The expected value is a plain number, so this holds the numeric values of the mask bits
        // fixed as well as checking that they are set.
        EXPECT_EQ(cert->mask & (VCERT_F_NOT_BEFORE | VCERT_F_NOT_AFTER | VCERT_F_KEY_NOT_BEFORE |
                                VCERT_F_KEY_NOT_AFTER),
                  0x6060u);
        VCERT_FreeFindResult(own.Context(), result);
    }
    VCERT_FIND_PARAMS params = {};
    params.owner = "Nobody";
    VCERT_FIND_RESULT *result = nullptr;
    EXPECT_EQ(VCERT_FindCert(own.Context(), &params, &result), VCERT_E_NOT_FOUND);
    EXPECT_EQ(result, nullptr);
}

TEST_F(VcertTest, KeyIdentifierIsTheSubjectKeyIdentifier)
{
    QByteArray text;
    ASSERT_EQ(m_pki.Openssl({u"x509"_s, u"-in"_s, Pki(u"depo.pem"_s), u"-noout"_s, u"-ext"_s,
                             u"subjectKeyIdentifier"_s},
                            &text),
              0);
    // openssl prints a heading and then the identifier with colons: a second line "    9F:0A:1C"
    // would become "9F0A1C", the form keyId must have. A missing line gives an empty text.
    const QByteArray ski = text.split('\n').value(1).trimmed().replace(":", "");
    const VcertSession own = OwnSession();
    const CertRecord depo = Parse(own, Pki(u"depo.pem"_s));
    EXPECT_EQ(QByteArray(depo->keyId), ski);
    ASSERT_EQ(depo->ekuCount, 2u);
    EXPECT_STREQ(depo->ekus[1], "1.3.6.1.4.1.32473.1.1");
}

// A certificate handed to the library is never a trust anchor, even a self-signed root.
TEST_F(VcertTest, AddedRootDoesNotMakeItsSignersTrusted)
{
    QFile::copy(Pki(u"local.gdbm"_s), Tmp(u"local.gdbm"_s));
    const VcertSession own(Pki(u"own.pse"_s), Tmp(u"local.gdbm"_s));
    QByteArray root = ReadAll(Pki(u"strangerroot.pem"_s));
    VCERT_BLOB blob{static_cast<uint32_t>(root.size()),
                    reinterpret_cast<unsigned char *>(root.data())};
    ASSERT_EQ(VCERT_AddCertificate(own.Context(), nullptr, &blob), VCERT_OK);
    const QString data = WriteTmp(u"data.bin"_s, SomeData(100));
    ASSERT_EQ(m_pki.Openssl({u"cms"_s, u"-sign"_s, u"-binary"_s, u"-in"_s, data, u"-signer"_s,
                             Pki(u"stranger.pem"_s), u"-inkey"_s, Pki(u"stranger.key"_s),
                             u"-outform"_s, u"DER"_s, u"-out"_s, Tmp(u"data.SGN"_s)}),
              0);
    // The signer's root is now in the local store, but VerifyStore passes on only entries marked
    // trusted, so the chain still ends without an anchor.
    EXPECT_EQ(Verify(own, data, Tmp(u"data.SGN"_s)).statuses,
              std::vector<uint32_t>{VCERT_SIG_UNTRUSTED});
}

TEST_F(VcertTest, AnOlderOrEqualCrlIsRefused)
{
    QFile::copy(Pki(u"local.gdbm"_s), Tmp(u"local.gdbm"_s));
    const VcertSession own(Pki(u"own.pse"_s), Tmp(u"local.gdbm"_s));
    QByteArray crl = ReadAll(Pki(u"crl.der"_s));
    VCERT_BLOB blob{static_cast<uint32_t>(crl.size()),
                    reinterpret_cast<unsigned char *>(crl.data())};
    EXPECT_EQ(VCERT_AddCRL(own.Context(), nullptr, &blob), VCERT_E_CRL_NOT_NEWER);
    // The signature stands at the end of a CRL, so this byte lies inside it, and XOR with 0x55 is
    // sure to change it while the lengths stay right. blob still points at the same buffer. Which
    // check refuses the list first is left open, so just success is ruled out.
    crl[crl.size() - 5] = static_cast<char>(crl[crl.size() - 5] ^ 0x55);
    EXPECT_NE(VCERT_AddCRL(own.Context(), nullptr, &blob), VCERT_OK);
}

TEST_F(VcertTest, UnusableStoresAreReportedByTheirCodes)
{
    // A wrong password and a missing personal store share one code, so a caller cannot tell them
    // apart by it.
    EXPECT_EQ(VcertSession(Pki(u"own.pse"_s), Pki(u"local.gdbm"_s), "wrong").Result(), VCERT_E_PSE);
    EXPECT_EQ(VcertSession(Tmp(u"none.pse"_s), Pki(u"local.gdbm"_s)).Result(), VCERT_E_PSE);
    EXPECT_EQ(VcertSession(Pki(u"own.pse"_s), Tmp(u"none.gdbm"_s)).Result(), VCERT_E_LOCAL_STORE);
    // Opening a session must not create the local store it failed to find.
    EXPECT_FALSE(QFile::exists(Tmp(u"none.gdbm"_s)));
}

TEST_F(VcertTest, HashIsGostR3411_2012_256)
{
    const QString data = WriteTmp(u"data.bin"_s, SomeData(12345));
    QByteArray text;
    // With -r openssl prints the hash, a space and then the file name, so the text up to the first
    // space is the lower-case hash that toHex() is compared with.
    ASSERT_EQ(m_pki.Openssl({u"dgst"_s, u"-md_gost12_256"_s, u"-r"_s, data}, &text), 0);
    EXPECT_EQ(VCERT_Ctrl(nullptr, VCERT_CTRL_GOST_ENGINE, nullptr, 0), VCERT_OK)
        << "the engine check needs no session";
    const VcertSession own = OwnSession();
    VCERT_BLOB hash = {};
    ASSERT_EQ(VCERT_HashFile(own.Context(), Path(data).constData(), &hash), VCERT_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(hash.data), hash.length).toHex(),
              text.split(' ').value(0));
    VCERT_FreeMem(own.Context(), hash.data);
}

TEST_F(VcertTest, MemorySignatureFailsOnAlteredText)
{
    const VcertSession own = OwnSession();
    QByteArray text = "order 35/1\tACC-1\t100\n";
    VCERT_BLOB data{static_cast<uint32_t>(text.size()),
                    reinterpret_cast<unsigned char *>(text.data())};
    VCERT_SIGN_PARAMS sign = {};
    sign.flags = 3;
    VCERT_BLOB signature = {};
    ASSERT_EQ(VCERT_SignMem(own.Context(), &sign, &data, &signature), VCERT_OK);
    // The unaltered pass must come first, since the change is never undone. Index 6 is the "3" of
    // "35/1", so the text becomes "order 65/1"; data points into the same buffer and sees the
    // change.
    for (const bool alter : {false, true}) {
        SCOPED_TRACE(alter ? "altered" : "as signed");
        if (alter)
            text[6] = '6';
        VCERT_VERIFY_PARAMS params = {};
        params.flags = 11;
        VCERT_VERIFY_RESULT *result = nullptr;
        EXPECT_EQ(VCERT_VerifyMem(own.Context(), &params, &data, &signature, &result),
                  alter ? VCERT_E_SIGNATURE : VCERT_OK);
        // A failed verification returns a result too, so it has to be freed in both passes.
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->count, 1u);
        EXPECT_EQ(result->items[0].status, alter ? VCERT_SIG_BAD : VCERT_SIG_VALID);
        EXPECT_GT(result->items[0].signingTime, 0);
        VCERT_FreeVerifyResult(own.Context(), result);
    }
    VCERT_FreeMem(own.Context(), signature.data);
}

// Two sessions, one per key algorithm: the envelope reaches both, and the one whose key fits
// opens it whichever comes first.
TEST_F(VcertTest, ContainerEnvelopeOpensInTheContextWhoseKeyFits)
{
    const QByteArray bytes = SomeData(30000);
    const QString data = WriteTmp(u"data.bin"_s, bytes);
    const VcertSession own = OwnSession();
    const VcertSession other = ParticipantSession();
    const CertRecord b = Parse(own, Pki(u"participant.pem"_s));
    const VCERT_CERT *recipients[] = {b.get()};
    const VCERT_CONTEXT contexts[] = {own.Context(), other.Context()};
    VCERT_CONTAINER_PARAMS params = {};
    params.contextCount = 2;
    params.count = 1;
    params.recipients = recipients;
    // 99 marks a slot the library has not written, so the VCERT_OK found in the first one must
    // have come from the call.
    uint32_t results[2] = {99, 99};
    ASSERT_EQ(VCERT_ContainerEncryptFile(contexts, &params, Path(data).constData(), results,
                                         Path(Tmp(u"data.CRY"_s)).constData()),
              VCERT_OK);
    EXPECT_EQ(results[0], VCERT_OK);
    results[0] = results[1] = 99;
    // The first context has no key for this envelope and the second does, so success requires the
    // call to go on after the first one fails.
    ASSERT_EQ(VCERT_ContainerDecryptFile(contexts, &params, Path(Tmp(u"data.CRY"_s)).constData(),
                                         results, nullptr, Path(Tmp(u"plain.bin"_s)).constData()),
              VCERT_OK);
    EXPECT_EQ(ReadAll(Tmp(u"plain.bin"_s)), bytes);
    // With a count of 1 the second context is left out, and the same envelope finds no fitting
    // key.
    params.contextCount = 1;
    EXPECT_EQ(VCERT_ContainerDecryptFile(contexts, &params, Path(Tmp(u"data.CRY"_s)).constData(),
                                         results, nullptr, Path(Tmp(u"x.bin"_s)).constData()),
              VCERT_E_NO_RECIPIENT);
}

} // namespace tarn::test
