/*
 * Executes one tarn-certmgr command: the arguments are parsed into a command name and an option
 * map, and RunCertMgr passes them to the matching function. Three commands edit an ini file of
 * numbered sections; the others put certificates, CRLs or key pairs into a local or personal
 * store, or list them. Failures travel as CryptoError up to RunCertMgr, which prints the text and
 * derives the exit code from the error's code. Passwords are held in CertMgrSecret objects and
 * asked for in a fixed order, because piped input supplies them one a line.
 */
#include "certmgr_commands.h"

#include "certmgr_passwords.h"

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

    // For required options: an empty value counts as missing. The error carries VCERT_E_PARAM,
    // which RunCertMgr turns into exit code 2.
    QString Get(const QString &name) const
    {
        const auto it = options.find(name);
        if (it == options.end() || it->second.isEmpty())
            throw CryptoError(VCERT_E_PARAM, "missing option --" + name.toStdString());
        return it->second;
    }
    // For optional ones: the fallback applies only when the option is absent, so a value given as
    // empty is returned empty.
    QString Get(const QString &name, const QString &fallback) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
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
    // The path is made absolute so that the stored profile does not depend on the folder the tool
    // was started in. cleanPath drops trailing slashes before one is added: "/data/p1//" becomes
    // "/data/p1/".
    QString base = QDir::cleanPath(QFileInfo(args.Get(u"base"_s)).absoluteFilePath()) + u'/';
    QSettings ini(args.Get(u"ini"_s, CertMgrDefaultIni()), QSettings::IniFormat);
    // The count is also the index of the next free section, as sections are numbered from 0.
    const int count = ini.value(u"Profiles/count"_s, 0).toInt();
    for (int i = 0; i < count; ++i) {
        if (ini.value(u"Profile%1/ProfileName"_s.arg(i)).toString() == name)
            throw CryptoError(VCERT_E_PARAM, "the profile exists already");
    }
    if (!QDir().mkpath(base))
        throw CryptoError(VCERT_E_FILE, "cannot create " + CertMgrPath(base));
    // The store is opened before anything is set in the ini file, so an exception here leaves no
    // profile pointing to a folder without its store.
    crypto::LocalStore store(CertMgrPath(base + u"local.gdbm"_s), true);
    // With two profiles present, this writes Profile2 and raises the count to 3; the loop above
    // then finds sections 0 to 2.
    ini.setValue(u"Profile%1/ProfileName"_s.arg(count), name);
    ini.setValue(u"Profile%1/BasePath"_s.arg(count), base);
    ini.setValue(u"Profiles/count"_s, count + 1);
    // Only a file without a current profile gets one, so adding further profiles does not change
    // the selection.
    if (!ini.contains(u"Profiles/CurSel"_s))
        ini.setValue(u"Profiles/CurSel"_s, count);
    // QSettings would otherwise write later and report nothing here; sync forces the write, so
    // that status can tell whether it worked.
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
    // Starting at count means a new section unless the loop finds the identifier. With three
    // entries, a match at 1 rewrites OID1 and leaves the count at 3; no match writes OID3 and
    // makes it 4.
    int index = count;
    for (int i = 0; i < count; ++i) {
        if (ini.value(u"OID%1/OID"_s.arg(i)).toString() == oid)
            index = i;
    }
    ini.setValue(u"OID%1/OID"_s.arg(index), oid);
    // Both names are written on each call, so registering an identifier again without --sn or --ln
    // replaces the earlier name with an empty one.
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
    // Same scheme as in CertMgrRegisterOid: the index of an existing section, or count for a new
    // one.
    int index = count;
    for (int i = 0; i < count; ++i) {
        if (ini.value(u"Store%1/name"_s.arg(i)).toString() == name)
            index = i;
    }
    ini.setValue(u"Store%1/name"_s.arg(index), name);
    // Without --display the address itself is shown. For treeview, toInt turns text that is not a
    // number into 0.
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

// A password-protected file opened with its password; a password that does not open it is
// refused naming the file as the user gave it.
template <class Load>
static crypto::PersonalStore CertMgrOpen(const QString &what, const QString &file, Load load)
{
    // Only WrongPasswordError is translated; other errors, such as a damaged file, reach
    // RunCertMgr with their own text and code.
    try {
        return load();
    } catch (const crypto::WrongPasswordError &) {
        throw CryptoError(
            VCERT_E_PSE,
            (u"Неверный пароль "_s + what + u' ' + file + u'.').toUtf8().toStdString());
    }
}

// The password of a store about to be made: asked twice on a terminal, where a slip of the
// finger would lock its owner out. Empty: the file's password.
static void CertMgrAskNewPassword(const CertMgrPasswordInput &passwords, CertMgrSecret &password)
{
    passwords.Ask(u"Пароль нового хранилища: "_s, password);
    // Piped input is not asked twice: the repeat would consume another line of it. An empty answer
    // needs no repeat either, since the caller then uses the file's password, which has already
    // opened the file.
    if (!passwords.Interactive() || password.empty())
        return;
    CertMgrSecret again;
    passwords.Ask(u"Повторите пароль нового хранилища: "_s, again);
    if (!(again == password))
        throw CryptoError(VCERT_E_PSE, "Пароли не совпадают; хранилище не создано.");
}

// Adds the key pairs of a PKCS#12 file to the personal store (made when missing) and their
// issuers' certificates to the local store, as plain certificates.
static int CertMgrImportPkcs12(const CertMgrArgs &args, const CertMgrPasswordInput &passwords,
                               QTextStream &out)
{
    const QString p12 = args.Get(u"p12"_s);
    const QString pse = args.Get(u"pse"_s);
    // The file is read before the first prompt, and opened with its password before the store's is
    // asked for. Scripts that pipe passwords depend on this order.
    const Bytes p12Bytes = CertMgrRead(p12);
    CertMgrSecret filePassword;
    passwords.Ask(u"Пароль файла "_s + p12 + u": "_s, filePassword);
    crypto::PersonalStore incoming = CertMgrOpen(u"файла"_s, p12, [&] {
        return crypto::PersonalStore::LoadPkcs12(p12Bytes, filePassword.c_str());
    });
    if (incoming.Pairs().empty())
        throw CryptoError(VCERT_E_NO_KEY, "the PKCS#12 file holds no key pair");
    const std::string psePath = CertMgrPath(pse);
    // Looked up once, so that the prompt and the choice between loading and starting empty agree.
    const bool exists = QFile::exists(pse);
    CertMgrSecret storePassword;
    if (exists)
        passwords.Ask(u"Пароль хранилища "_s + pse + u": "_s, storePassword);
    else
        CertMgrAskNewPassword(passwords, storePassword);
    // An empty answer falls back to the file's password for an existing store too, not just for a
    // new one. The pointer refers to the text inside one of the two secrets, so both must stay
    // alive and unchanged until Save is done.
    const char *storePass = storePassword.empty() ? filePassword.c_str() : storePassword.c_str();
    crypto::PersonalStore store =
        exists ? CertMgrOpen(u"хранилища"_s, pse,
                             [&] { return crypto::PersonalStore::Load(psePath, storePass); })
               : crypto::PersonalStore();
    for (const crypto::KeyPair &pair : incoming.Pairs()) {
        // The pairs in incoming keep their own references, and the smart pointers passed to Add
        // release one each. Without the two extra references, certificate and key would be freed
        // twice.
        X509_up_ref(pair.cert.get());
        EVP_PKEY_up_ref(pair.key.get());
        store.Add(crypto::X509Ptr(pair.cert.get()), crypto::PKeyPtr(pair.key.get()));
        out << "key pair " << QString::fromStdString(crypto::OwnerIdentifier(pair.cert.get()))
            << Qt::endl;
    }
    // The password that opened an existing store is also the one it is saved with, so an import
    // does not change it.
    store.Save(psePath, storePass);
    // The issuers' certificates are stored only when --store is given. The key pairs are saved by
    // then, so a failure here does not undo their import.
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
    // Only import-root demands that the certificate be its own issuer; import-cert takes others as
    // well. The check comes before the store is opened, so a refused root leaves the store
    // untouched.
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
    // DER is tried first, then PEM. d2i_X509_CRL works on the pointer p and not on bytes itself,
    // so the PEM attempt starts again from the first byte.
    crypto::X509CrlPtr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size())));
    if (!crl) {
        // The BIO reads the buffer in place without copying it, so bytes has to outlive it.
        crypto::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        crl.reset(PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr));
    }
    if (!crl)
        throw CryptoError(VCERT_E_FORMAT, "not a CRL");
    crypto::LocalStore store(CertMgrPath(args.Get(u"store"_s)), true);
    // A CRL that the store does not take is a normal outcome: the message differs, but the exit
    // code stays 0.
    const bool added = store.AddCrl(crl.get()) == VCERT_OK;
    out << (added ? "CRL added" : "CRL not newer than the one held") << Qt::endl;
    return 0;
}

// Writes one line of seven tab-separated fields, the same for key pairs and certificates: mark,
// owner, key identifier, algorithm, last day of validity, issuer, serial. Scripts may split it by
// position, so a new field belongs at the end. The date is in UTC and does not shift with the
// machine's time zone.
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

static int CertMgrList(const CertMgrArgs &args, const CertMgrPasswordInput &passwords,
                       QTextStream &out)
{
    // With both options given, --pse wins and --store is ignored; with neither, the Get for
    // --store below reports the missing option.
    if (args.options.count(u"pse"_s)) {
        const QString pse = args.Get(u"pse"_s);
        CertMgrSecret password;
        passwords.Ask(u"Пароль хранилища "_s + pse + u": "_s, password);
        const crypto::PersonalStore store = CertMgrOpen(u"хранилища"_s, pse, [&] {
            return crypto::PersonalStore::Load(CertMgrPath(pse), password.c_str());
        });
        for (const crypto::KeyPair &pair : store.Pairs())
            CertMgrPrint(out, pair.cert.get(), "key");
        return 0;
    }
    const crypto::LocalStore store(CertMgrPath(args.Get(u"store"_s)), false);
    for (const crypto::LocalStore::Entry &entry : store.Certificates())
        CertMgrPrint(out, entry.cert.get(), entry.trusted ? "root" : "cert");
    for (const crypto::X509CrlPtr &crl : store.Crls()) {
        // OpenSSL gives a null list for a CRL that revokes nothing, and the size of a null list is
        // -1; max shows that as 0.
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
    // Options come strictly in pairs, and ++i below consumes the value. That value may itself
    // begin with "--": "--name --x" stores "--x" under "name". An option given twice keeps its
    // last value, and one without a value is refused.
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
    "  import-pkcs12  --p12 FILE --pse FILE [--store FILE]   (asks the file's password, then\n"
    "                 the store's; a new store's empty password is the file's)\n"
    "  import-root    --cert FILE --store FILE               (marks the root a trust anchor)\n"
    "  import-cert    --cert FILE --store FILE\n"
    "  import-crl     --crl FILE --store FILE\n"
    "  list           --store FILE | --pse FILE              (--pse: asks the store's password)\n"
    "Passwords are read from standard input: typed without echo after a prompt on a terminal,\n"
    "one a line from a pipe.\n";

int RunCertMgr(const QStringList &arguments, const CertMgrPasswordInput &passwords,
               QTextStream &out, QTextStream &err)
{
    try {
        // Comes before any command touches a certificate or key, since GOST keys need the engine
        // to be decoded. Being inside the try block, its CryptoError is reported like that of a
        // command.
        crypto::EnsureGostEngine();
        const CertMgrArgs args = CertMgrParse(arguments);
        if (args.command == u"create-profile"_s)
            return CertMgrCreateProfile(args, out);
        if (args.command == u"register-oid"_s)
            return CertMgrRegisterOid(args, out);
        if (args.command == u"add-store"_s)
            return CertMgrAddStore(args, out);
        if (args.command == u"import-pkcs12"_s)
            return CertMgrImportPkcs12(args, passwords, out);
        if (args.command == u"import-root"_s)
            return CertMgrImportCertificate(args, true, out);
        if (args.command == u"import-cert"_s)
            return CertMgrImportCertificate(args, false, out);
        if (args.command == u"import-crl"_s)
            return CertMgrImportCrl(args, out);
        if (args.command == u"list"_s)
            return CertMgrList(args, passwords, out);
        // An unknown command returns the same code as a wrong option, but prints the usage text
        // instead of an error.
        err << kCertMgrUsage;
        return 2;
    } catch (const CryptoError &e) {
        // The texts of CryptoError never carry a password.
        err << "tarn-certmgr: " << QString::fromUtf8(e.what()) << Qt::endl;
        // 2 stands for a request that cannot be carried out as given, such as a missing option or
        // a profile name already in use; 1 covers the other failures, such as a wrong password or
        // an unreadable file.
        return e.code() == VCERT_E_PARAM ? 2 : 1;
    }
}

} // namespace tarn
