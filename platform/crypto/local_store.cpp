/*
 * Keeps certificates and revocation lists as DER blobs in SQLite, beside text columns derived from
 * them that serve as keys. Each operation prepares a LocalStatement, binds its values, steps it
 * and lets the destructor finalize it; SQLite failures in preparing or stepping become
 * CryptoError. Certificates are identified by issuer and serial, lists by issuer alone. The
 * derived text comes from the same helpers on writing and on lookup, so a change in their output
 * would leave existing rows unmatched.
 */
#include "local_store.h"

#include "cert_record.h"
#include "vcert.h"

#include <sqlite3.h>

#include <sys/stat.h>

namespace tarn::crypto {

namespace {

// One prepared statement. Parameters are bound from index 1, while result columns are read from
// index 0.
class LocalStatement
{
public:
    LocalStatement(sqlite3 *db, const char *sql)
    {
        // On failure SQLite leaves the statement null, so nothing leaks although the destructor
        // does not run after a throw here.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw CryptoError(VCERT_E_LOCAL_STORE,
                              std::string("local store: ") + sqlite3_errmsg(db));
    }
    ~LocalStatement() { sqlite3_finalize(m_stmt); }
    LocalStatement(const LocalStatement &) = delete;
    LocalStatement &operator=(const LocalStatement &) = delete;

    void Text(int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text at once: callers pass temporaries that are
        // gone before Step runs.
        sqlite3_bind_text(m_stmt, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void Blob(int index, const Bytes &bytes)
    {
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void Int(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    // True while rows come; throws on a failure.
    bool Step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw CryptoError(VCERT_E_LOCAL_STORE,
                          std::string("local store: ") + sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    }
    Bytes ColumnBlob(int index) const
    {
        // The blob pointer holds only until the next step or finalize, hence the copy. An empty
        // blob comes back as null with size 0 and gives empty Bytes.
        const auto *data = static_cast<const unsigned char *>(sqlite3_column_blob(m_stmt, index));
        return Bytes(data, data + sqlite3_column_bytes(m_stmt, index));
    }
    int64_t ColumnInt(int index) const { return sqlite3_column_int64(m_stmt, index); }
    // Rows changed by the connection's latest write, so it must be read right after Step. An
    // ignored insert, or an upsert whose WHERE is false, counts 0.
    int Changes() const { return sqlite3_changes(sqlite3_db_handle(m_stmt)); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

// Run at every open, so each statement must tolerate existing tables. The primary keys carry the
// rules the writers rely on: one row per issuer and serial, one list per issuer.
static constexpr const char *kLocalSchema = R"(
CREATE TABLE IF NOT EXISTS certificates (
    issuer TEXT NOT NULL, serial TEXT NOT NULL, owner TEXT NOT NULL, key_id TEXT NOT NULL,
    der BLOB NOT NULL, trusted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (issuer, serial));
CREATE INDEX IF NOT EXISTS certificates_owner ON certificates (owner);
CREATE TABLE IF NOT EXISTS crls (
    issuer TEXT PRIMARY KEY, this_update INTEGER NOT NULL, der BLOB NOT NULL);
)";

LocalStore::LocalStore(const std::string &path, bool create)
{
    // Checked first to give a missing file its own message; without the create flag SQLite would
    // not make the file either.
    struct stat info = {};
    if (!create && ::stat(path.c_str(), &info) != 0)
        throw CryptoError(VCERT_E_LOCAL_STORE, "no local store " + path);
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It holds the message, which is
        // copied before the close.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CryptoError(VCERT_E_LOCAL_STORE,
                          "cannot open the local store " + path + ": " + message);
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        Exec(kLocalSchema);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        sqlite3_close(m_db);
        throw;
    }
}

LocalStore::~LocalStore()
{
    sqlite3_close(m_db);
}

void LocalStore::Exec(const char *sql) const
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite: it is copied, then released with sqlite3_free, before the
        // throw.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        throw CryptoError(VCERT_E_LOCAL_STORE, "local store: " + message);
    }
}

bool LocalStore::AddCertificate(X509 *cert)
{
    // OR IGNORE leaves an existing row of the same issuer and serial as it is, trust mark
    // included. A new row omits trusted and so gets the default 0.
    LocalStatement insert(m_db,
                          "INSERT OR IGNORE INTO certificates (issuer, serial, owner, key_id, der)"
                          " VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Text(1, NameText(X509_get_issuer_name(cert)));
    insert.Text(2, SerialHex(cert));
    insert.Text(3, OwnerIdentifier(cert));
    insert.Text(4, KeyIdentifier(cert));
    insert.Blob(5, X509ToDer(cert));
    insert.Step();
    return insert.Changes() > 0;
}

void LocalStore::SetTrusted(X509 *cert)
{
    // The UPDATE needs a row to act on. For a certificate already stored this call does nothing
    // and the existing row is marked.
    AddCertificate(cert);
    LocalStatement update(m_db,
                          "UPDATE certificates SET trusted = 1 WHERE issuer = ?1 AND serial = ?2");
    update.Text(1, NameText(X509_get_issuer_name(cert)));
    update.Text(2, SerialHex(cert));
    update.Step();
}

uint32_t LocalStore::AddCrl(X509_CRL *crl)
{
    const std::string issuer = NameText(X509_CRL_get_issuer(crl));
    const int64_t thisUpdate = Asn1TimeToUnix(X509_CRL_get0_lastUpdate(crl));
    unsigned char *der = nullptr;
    const int n = i2d_X509_CRL(crl, &der);
    if (n <= 0)
        ThrowOssl(VCERT_E_FORMAT, "cannot encode a CRL");
    const Bytes bytes(der, der + n);
    OPENSSL_free(der);
    // The WHERE makes the replacement strict: with a stored date of 1000, a list dated 1000
    // changes no row and answers VCERT_E_CRL_NOT_NEWER, while one dated 1001 replaces it. A first
    // list for an issuer is inserted whatever its date.
    LocalStatement upsert(m_db,
                          "INSERT INTO crls (issuer, this_update, der) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT (issuer) DO UPDATE SET this_update = excluded.this_update,"
                          " der = excluded.der WHERE excluded.this_update > crls.this_update");
    upsert.Text(1, issuer);
    upsert.Int(2, thisUpdate);
    upsert.Blob(3, bytes);
    upsert.Step();
    return upsert.Changes() > 0 ? VCERT_OK : VCERT_E_CRL_NOT_NEWER;
}

// The query must return der as column 0 and trusted as column 1, and take one parameter exactly
// when key is given. A blob that does not parse as a certificate is left out of the result without
// an error.
std::vector<LocalStore::Entry> LocalStore::Select(const char *sql, const std::string *key) const
{
    LocalStatement select(m_db, sql);
    if (key)
        select.Text(1, *key);
    std::vector<Entry> entries;
    while (select.Step()) {
        X509Ptr cert = X509FromBytes(select.ColumnBlob(0));
        if (cert)
            entries.push_back({std::move(cert), select.ColumnInt(1) != 0});
    }
    return entries;
}

std::vector<LocalStore::Entry> LocalStore::Certificates() const
{
    return Select("SELECT der, trusted FROM certificates ORDER BY rowid", nullptr);
}

std::vector<LocalStore::Entry> LocalStore::FindByOwner(const std::string &owner) const
{
    // Matches the exact text that OwnerIdentifier gave when the row was added; the index on owner
    // serves this lookup.
    return Select("SELECT der, trusted FROM certificates WHERE owner = ?1 ORDER BY rowid", &owner);
}

std::vector<X509CrlPtr> LocalStore::Crls() const
{
    LocalStatement select(m_db, "SELECT der FROM crls ORDER BY issuer");
    std::vector<X509CrlPtr> crls;
    while (select.Step()) {
        const Bytes der = select.ColumnBlob(0);
        // d2i advances the pointer it is given, so it gets a copy and not the vector's own. A list
        // that does not decode is skipped.
        const unsigned char *p = der.data();
        if (X509_CRL *crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())))
            crls.emplace_back(crl);
    }
    return crls;
}

} // namespace tarn::crypto
