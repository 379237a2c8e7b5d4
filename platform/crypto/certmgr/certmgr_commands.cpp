#include "certmgr_commands.h"

#include <platform/crypto/cert_record.h>
#include <platform/crypto/local_store.h>
#include <platform/crypto/personal_store.h>
#include <platform/crypto/vcert.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <openssl/crypto.h>
#include <openssl/pem.h>

#include <map>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using crypto::Bytes;
using crypto::CryptoError;

namespace {

struct CertMgrArgs
{
    QString command;
    std::map<QString, QString> options;

    QString Get(const QString &name) const
    {
        const auto it = options.find(name);
        if (it == options.end() || it->second.isEmpty())
            throw CryptoError(VCERT_E_PARAM, "missing option --" + name.toStdString());
        return it->second;
    }
    QString Get(const QString &name, const QString &fallback) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// A password read from standard input; wiped when it goes.
class CertMgrSecret
{
public:
    explicit CertMgrSecret(QTextStream &in)
        : m_bytes(in.readLine().toUtf8())
    {}
    ~CertMgrSecret() { OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    CertMgrSecret(const CertMgrSecret &) = delete;
    CertMgrSecret &operator=(const CertMgrSecret &) = delete;
    const char *c_str() const { return m_bytes.constData(); }
    bool empty() const { return m_bytes.isEmpty(); }

private:
    QByteArray m_bytes;
};

} // namespace

static std::string CertMgrPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

static Bytes CertMgrRead(const QString &path)
{
    return crypto::ReadFileBytes(CertMgrPath(path));
}

static crypto::X509Ptr CertMgrCertificate(const QString &path)
{
    crypto::X509Ptr cert = crypto::X509FromBytes(CertMgrRead(path));
    if (!cert)
        throw CryptoError(VCERT_E_FORMAT, "not a certificate: " + CertMgrPath(path));
    return cert;
}

static QString CertMgrDefaultIni()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/tarn/mpki.ini"_s;
}

// The layout of the profiles mirrors the keys the program reads: a count, the current one,
// and per profile its name and base folder (with a trailing "/").
static int CertMgrCreateProfile(const CertMgrArgs &args, QTextStream &out)
{
    const QString name = args.Get(u"name"_s);
    QString base = QDir::cleanPath(QFileInfo(args.Get(u"base"_s)).absoluteFilePath()) + u'/';
    QSettings ini(args.Get(u"ini"_s, CertMgrDefaultIni()), QSettings::IniFormat);
    const int count = ini.value(u"Profiles/count"_s, 0).toInt();
    for (int i = 0; i < count; ++i) {
        if (ini.value(u"Profile%1/ProfileName"_s.arg(i)).toString() == name)
            throw CryptoError(VCERT_E_PARAM, "the profile exists already");
    }
    if (!QDir().mkpath(base))
        throw CryptoError(VCERT_E_FILE, "cannot create " + CertMgrPath(base));
    crypto::LocalStore store(CertMgrPath(base + u"local.gdbm"_s), true);
    ini.setValue(u"Profile%1/ProfileName"_s.arg(count), name);
    ini.setValue(u"Profile%1/BasePath"_s.arg(count), base);
    ini.setValue(u"Profiles/count"_s, count + 1);
    if (!ini.contains(u"Profiles/CurSel"_s))
        ini.setValue(u"Profiles/CurSel"_s, count);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw CryptoError(VCERT_E_FILE, "cannot write the profile file");
    out << "profile " << name << " in " << base << Qt::endl;
    return 0;
}

// The object identifiers the library knows by name, beside the profiles: a count and per
// identifier its dotted text with a short and a long name. Registering one again renames it.
static int CertMgrRegisterOid(const CertMgrArgs &args, QTextStream &out)
{
    const QString oid = args.Get(u"oid"_s);
    QSettings ini(args.Get(u"ini"_s, CertMgrDefaultIni()), QSettings::IniFormat);
    const int count = ini.value(u"OIDs/count"_s, 0).toInt();
    int index = count;
    for (int i = 0; i < count; ++i) {
        if (ini.value(u"OID%1/OID"_s.arg(i)).toString() == oid)
            index = i;
    }
    ini.setValue(u"OID%1/OID"_s.arg(index), oid);
    ini.setValue(u"OID%1/SN"_s.arg(index), args.Get(u"sn"_s, {}));
    ini.setValue(u"OID%1/LN"_s.arg(index), args.Get(u"ln"_s, {}));
    if (index == count)
        ini.setValue(u"OIDs/count"_s, count + 1);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw CryptoError(VCERT_E_FILE, "cannot write the profile file");
    out << "oid " << oid << Qt::endl;
    return 0;
}

// A store the library searches, beside the profiles: a count and per store its address, the
// name shown and whether it is shown as a tree. Network directories are the "ldap://" ones;
// adding an address again renames it.
static int CertMgrAddStore(const CertMgrArgs &args, QTextStream &out)
{
    const QString name = args.Get(u"name"_s);
    QSettings ini(args.Get(u"ini"_s, CertMgrDefaultIni()), QSettings::IniFormat);
    const int count = ini.value(u"Stores/count"_s, 0).toInt();
    int index = count;
    for (int i = 0; i < count; ++i) {
        if (ini.value(u"Store%1/name"_s.arg(i)).toString() == name)
            index = i;
    }
    ini.setValue(u"Store%1/name"_s.arg(index), name);
    ini.setValue(u"Store%1/display_name"_s.arg(index), args.Get(u"display"_s, name));
    ini.setValue(u"Store%1/treeview"_s.arg(index), args.Get(u"treeview"_s, u"0"_s).toInt());
    if (index == count)
        ini.setValue(u"Stores/count"_s, count + 1);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw CryptoError(VCERT_E_FILE, "cannot write the profile file");
    out << "store " << name << Qt::endl;
    return 0;
}

// Adds the key pairs of a PKCS#12 file to the personal store (made when missing) and their
// issuers' certificates to the local store, as plain certificates.
static int CertMgrImportPkcs12(const CertMgrArgs &args, QTextStream &in, QTextStream &out)
{
    const CertMgrSecret filePassword(in);
    const CertMgrSecret storePassword(in);
    const char *storePass = storePassword.empty() ? filePassword.c_str() : storePassword.c_str();
    crypto::PersonalStore incoming =
        crypto::PersonalStore::LoadPkcs12(CertMgrRead(args.Get(u"p12"_s)), filePassword.c_str());
    if (incoming.Pairs().empty())
        throw CryptoError(VCERT_E_NO_KEY, "the PKCS#12 file holds no key pair");
    const std::string psePath = CertMgrPath(args.Get(u"pse"_s));
    crypto::PersonalStore store = QFile::exists(QString::fromStdString(psePath))
                                      ? crypto::PersonalStore::Load(psePath, storePass)
                                      : crypto::PersonalStore();
    for (const crypto::KeyPair &pair : incoming.Pairs()) {
        X509_up_ref(pair.cert.get());
        EVP_PKEY_up_ref(pair.key.get());
        store.Add(crypto::X509Ptr(pair.cert.get()), crypto::PKeyPtr(pair.key.get()));
        out << "key pair " << QString::fromStdString(crypto::OwnerIdentifier(pair.cert.get()))
            << Qt::endl;
    }
    store.Save(psePath, storePass);
    if (args.options.count(u"store"_s)) {
        crypto::LocalStore local(CertMgrPath(args.Get(u"store"_s)), true);
        for (const crypto::X509Ptr &cert : incoming.Extra())
            local.AddCertificate(cert.get());
    }
    return 0;
}

static int CertMgrImportCertificate(const CertMgrArgs &args, bool trust, QTextStream &out)
{
    crypto::X509Ptr cert = CertMgrCertificate(args.Get(u"cert"_s));
    if (trust && X509_check_issued(cert.get(), cert.get()) != X509_V_OK)
        throw CryptoError(VCERT_E_PARAM, "a trust anchor must be a self-signed root");
    crypto::LocalStore store(CertMgrPath(args.Get(u"store"_s)), true);
    if (trust)
        store.SetTrusted(cert.get());
    else
        store.AddCertificate(cert.get());
    out << (trust ? "trusted " : "added ")
        << QString::fromStdString(crypto::OwnerIdentifier(cert.get())) << Qt::endl;
    return 0;
}

static int CertMgrImportCrl(const CertMgrArgs &args, QTextStream &out)
{
    const Bytes bytes = CertMgrRead(args.Get(u"crl"_s));
    const unsigned char *p = bytes.data();
    crypto::X509CrlPtr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size())));
    if (!crl) {
        crypto::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        crl.reset(PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr));
    }
    if (!crl)
        throw CryptoError(VCERT_E_FORMAT, "not a CRL");
    crypto::LocalStore store(CertMgrPath(args.Get(u"store"_s)), true);
    const bool added = store.AddCrl(crl.get()) == VCERT_OK;
    out << (added ? "CRL added" : "CRL not newer than the one held") << Qt::endl;
    return 0;
}

static void CertMgrPrint(QTextStream &out, X509 *cert, const char *mark)
{
    const auto text = [](const std::string &s) { return QString::fromStdString(s); };
    const QDateTime until =
        QDateTime::fromSecsSinceEpoch(crypto::Asn1TimeToUnix(X509_get0_notAfter(cert)), Qt::UTC);
    out << mark << '\t' << text(crypto::OwnerIdentifier(cert)) << '\t'
        << text(crypto::KeyIdentifier(cert)) << '\t' << text(crypto::AlgorithmName(cert)) << '\t'
        << until.toString(u"yyyy-MM-dd"_s) << '\t'
        << text(crypto::NameText(X509_get_issuer_name(cert))) << '\t'
        << text(crypto::SerialHex(cert)) << Qt::endl;
}

static int CertMgrList(const CertMgrArgs &args, QTextStream &in, QTextStream &out)
{
    if (args.options.count(u"pse"_s)) {
        const CertMgrSecret password(in);
        const crypto::PersonalStore store =
            crypto::PersonalStore::Load(CertMgrPath(args.Get(u"pse"_s)), password.c_str());
        for (const crypto::KeyPair &pair : store.Pairs())
            CertMgrPrint(out, pair.cert.get(), "key");
        return 0;
    }
    const crypto::LocalStore store(CertMgrPath(args.Get(u"store"_s)), false);
    for (const crypto::LocalStore::Entry &entry : store.Certificates())
        CertMgrPrint(out, entry.cert.get(), entry.trusted ? "root" : "cert");
    for (const crypto::X509CrlPtr &crl : store.Crls()) {
        out << "crl\t" << QString::fromStdString(crypto::NameText(X509_CRL_get_issuer(crl.get())))
            << '\t' << std::max(0, sk_X509_REVOKED_num(X509_CRL_get_REVOKED(crl.get())))
            << Qt::endl;
    }
    return 0;
}

static CertMgrArgs CertMgrParse(const QStringList &arguments)
{
    if (arguments.isEmpty())
        throw CryptoError(VCERT_E_PARAM, "no command");
    CertMgrArgs args;
    args.command = arguments.front();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!a.startsWith(u"--"_s) || i + 1 >= arguments.size())
            throw CryptoError(VCERT_E_PARAM, "expected --option value: " + a.toStdString());
        args.options[a.mid(2)] = arguments[++i];
    }
    return args;
}

static constexpr const char kCertMgrUsage[] =
    "usage: tarn-certmgr <command> --option value ...\n"
    "  create-profile --name NAME --base DIR [--ini FILE]\n"
    "  register-oid   --oid OID [--sn SHORT] [--ln LONG] [--ini FILE]\n"
    "  add-store      --name ldap://HOST[:PORT]/BASE [--display NAME] [--treeview 0|1]\n"
    "                 [--ini FILE]\n"
    "  import-pkcs12  --p12 FILE --pse FILE [--store FILE]   (stdin: file password, store "
    "password)\n"
    "  import-root    --cert FILE --store FILE               (marks the root a trust anchor)\n"
    "  import-cert    --cert FILE --store FILE\n"
    "  import-crl     --crl FILE --store FILE\n"
    "  list           --store FILE | --pse FILE              (stdin for --pse: store password)\n";

int RunCertMgr(const QStringList &arguments, QTextStream &in, QTextStream &out, QTextStream &err)
{
    try {
        crypto::EnsureGostEngine();
        const CertMgrArgs args = CertMgrParse(arguments);
        if (args.command == u"create-profile"_s)
            return CertMgrCreateProfile(args, out);
        if (args.command == u"register-oid"_s)
            return CertMgrRegisterOid(args, out);
        if (args.command == u"add-store"_s)
            return CertMgrAddStore(args, out);
        if (args.command == u"import-pkcs12"_s)
            return CertMgrImportPkcs12(args, in, out);
        if (args.command == u"import-root"_s)
            return CertMgrImportCertificate(args, true, out);
        if (args.command == u"import-cert"_s)
            return CertMgrImportCertificate(args, false, out);
        if (args.command == u"import-crl"_s)
            return CertMgrImportCrl(args, out);
        if (args.command == u"list"_s)
            return CertMgrList(args, in, out);
        err << kCertMgrUsage;
        return 2;
    } catch (const CryptoError &e) {
        // The texts of CryptoError never carry a password.
        err << "tarn-certmgr: " << e.what() << Qt::endl;
        return e.code() == VCERT_E_PARAM ? 2 : 1;
    }
}

} // namespace tarn
