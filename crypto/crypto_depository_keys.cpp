/*
 * Keeps the participant's view of keys in step between the database and the crypto libraries. Read
 * fills the depository's key list, which the name and signature checks then search.
 * CheckDepositoryKeys and CheckLoadedKey answer yes or no and leave the names for a message in
 * their own fields. LoadCertificates copies certificates from the database into the local store
 * and then brings the depository's sig_keys into line with them; LoadCRLsFromTable does the same
 * copying for the revocation list. These two report trouble by log or notice instead of passing
 * the handled errors on.
 */
#include "crypto_depository_keys.h"

#include "crypto_params.h"
#include "vcert_wrapper.h"

#include "crypto_notice.h"
#include "crypto_temp_file.h"
#include "vcert_errors.h"
#include "verba_library.h"

#include <documents/blob/blob_fields.h>
#include <documents/codes/doc_codes.h>
#include <documents/lookups/reference_lookups.h>
#include <documents/lookups/system_params.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/text/text_utils.h>

#include <QRegularExpression>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDepositoryKeys::TDepositoryKeys(const TCryptoParams &params, TVcertWrapper &wrapper)
    : m_params(params)
    , m_wrapper(wrapper)
{}

void TDepositoryKeys::Read()
{
    m_keys = GetSigKeyList(QString::fromUtf16(kDepositoryParticipantCode), false, true,
                           m_params.KeyListDelimiter());
}

bool TDepositoryKeys::IsDepositoryKey(const QString &keyName) const
{
    // The separators must match the delimiter Read joined the list with, or a list of several keys
    // would not be split into its words.
    return IsWordInList(keyName, m_keys, m_params.ValidataMode() ? u"\r\n" : u";");
}

bool TDepositoryKeys::IsDepositorySignature(const TSignCheck &check) const
{
    return check.Status == 0 && !check.OwnerId.isEmpty() && IsDepositoryKey(check.OwnerId);
}

bool TDepositoryKeys::IsOwnKey(const QString &signerName) const
{
    // The count is tested first, because without an open session there is no current certificate
    // to ask for.
    return m_wrapper.ContextCount() > 0 &&
           signerName.compare(m_wrapper.GetCurrentOwnSubject(), Qt::CaseInsensitive) == 0;
}

bool TDepositoryKeys::CheckDepositoryKeys()
{
    if (m_params.ValidataMode())
        return true;
    m_missingKeys.clear();
    // Read may not have run yet, so an empty list is fetched here. The delimiter is written out as
    // ";" because only the second library's mode gets this far.
    if (m_keys.isEmpty())
        m_keys = GetSigKeyList(QString::fromUtf16(kDepositoryParticipantCode), false, true, u";"_s);
    QStringList missing;
    for (const QString &key : m_keys.split(u';', Qt::SkipEmptyParts)) {
        QString alias;
        // A key counts as present only when both lookups succeed, by the whole name and by its
        // first ten characters: "1234567890AB" is also looked up as "1234567890".
        if (VerbaGetAlias(m_params.OpenKeyDir(), key, &alias) != 0 ||
            VerbaGetAlias(m_params.OpenKeyDir(), key.left(10), &alias) != 0)
            missing << key;
    }
    for (qsizetype i = 0; i < missing.size(); ++i) {
        // Four names go on a line of the message: five missing keys read "K1, K2, K3, K4," and
        // then "K5" on the next line.
        if (i > 0)
            m_missingKeys += i % 4 == 0 ? u",\r\n"_s : u", "_s;
        m_missingKeys += missing[i];
    }
    return missing.isEmpty();
}

// A stored key_id may list several names (one per line or separated by ";"): the loaded key is
// allowed when it is one of them as a whole, never when it is only part of one.
static bool KeysListNames(const QString &keyIds, const QString &name)
{
    static const QRegularExpression separators(u"[\r\n;]+"_s);
    for (const QString &word : keyIds.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty() && trimmed.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TDepositoryKeys::CheckLoadedKey(const QString &currentKey)
{
    m_allowedKeys.clear();
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select key_id from sig_keys where person_code = :code"_s,
                                 {{u"code"_s, GetOwnCode()}});
    if (query.IsEmpty())
        return true;
    QStringList allowed;
    PreScan(&query);
    while (Scan(query)) {
        // The name is collected before it is compared, but m_allowedKeys is filled only after the
        // whole scan has failed. After a match, or when no rows exist, it stays empty.
        const QString keyId = query.GetStr(u"key_id"_s);
        allowed << keyId;
        if (KeysListNames(keyId, currentKey))
            return true;
    }
    m_allowedKeys = allowed.join(u"\r\n"_s);
    return false;
}

namespace {

struct CertificateRow
{
    QString keyId;
    QString personCode;
    QString subj;
};

} // namespace

// The depository's newest certificates once their date has come, and every certificate whose
// private key may be used now. The date expression is the dialect's; the code is bound.
static QString KeysCertificatesSql()
{
    // The date is SQL text and so is joined into the statement. With union all, a certificate that
    // meets both conditions comes twice; KeysRewriteSigKeys drops the repeat.
    const QString now = GetCurrentDateForSQLStatement();
    return u"select * from certificates where effective_date = (select max(effective_date) "
           "from certificates) and effective_date <= "_s +
           now + u" and person_code = :depository union all select * from certificates where "_s +
           now + u" between not_before_private and not_after_private"_s;
}

// The rows' certificates go into the local store (never as trust anchors: only the certificate
// tool makes those); the names of those that failed.
static QStringList KeysAddCertificates(TVcertWrapper &wrapper, TQVTQuery &query,
                                       std::vector<CertificateRow> &rows)
{
    // The store is read once, before the loop, so certificates added below are not in this
    // snapshot.
    const std::vector<TCertInfo> store = wrapper.FindAllCerts();
    QStringList failed;
    PreScan(&query);
    while (Scan(query)) {
        const CertificateRow row{query.GetStr(u"key_id"_s), query.GetStr(u"person_code"_s),
                                 query.GetStr(u"subj"_s)};
        // Kept before the known test: the caller compares sig_keys with the subjects of
        // certificates already in the store as well.
        rows.push_back(row);
        // The column's key identifier is shorter than the library's, so a certificate is
        // mostly offered again; the store keeps one copy of each.
        const bool known = std::any_of(store.begin(), store.end(), [&row](const TCertInfo &c) {
            return c.KeyId.compare(row.keyId, Qt::CaseInsensitive) == 0;
        });
        if (known)
            continue;
        // The try covers a single row, so one bad certificate is noted and the rest are still
        // added. The temporary file lives until the end of the try, past the call that reads it.
        try {
            const TUniqueTempFile file(CryptoTempDir(), u"cert-XXXXXX.cer"_s);
            SaveZippedBlobToFile(query, file.Path(), u"file"_s);
            wrapper.AddCertificateFile(file.Path());
        } catch (const Exception &e) {
            WriteLog(u"Сертификат «%1» не добавлен в локальный справочник: %2"_s.arg(row.subj,
                                                                                     e.Message()));
            failed << row.subj;
        }
    }
    return failed;
}

// sig_keys of the depository is rewritten in one transaction: a failure midway leaves the old
// list, never an empty one.
static void KeysRewriteSigKeys(const QStringList &subjects, const QString &depository)
{
    TTransactionScope transaction;
    ExecSQLFmt(u"delete from sig_keys where person_code = :code"_s, {{u"code"_s, depository}});
    for (const QString &subj : subjects) {
        const QVariantMap key = {{u"key_id"_s, subj}, {u"code"_s, depository}};
        // The count sees rows inserted earlier in this transaction, so a subject listed twice is
        // stored once.
        if (GetSQLValueFmt(u"select count(*) from sig_keys where key_id = :key_id and "
                           "person_code = :code"_s,
                           key)
                .toInt() > 0)
            continue;
        ExecSQLFmt(u"insert into sig_keys (key_id, person_code) values (:key_id, :code)"_s, key);
    }
    transaction.Commit();
}

// The certificates go in first and sig_keys follows only if none of them failed, so the list does
// not name a key whose certificate could not be added. A failed query is logged and ends the load
// quietly.
void TDepositoryKeys::LoadCertificates()
{
    const QString depository = QString::fromUtf16(kDepositoryParticipantCode);
    TQuerySlot slot;
    std::vector<CertificateRow> rows;
    QStringList failed;
    try {
        slot.Open(KeysCertificatesSql(), {{u"depository"_s, depository}});
    } catch (const Exception &e) {
        WriteLog(u"Не удалось прочитать сертификаты ЖВТ: "_s + e.Message());
        return;
    }
    failed = KeysAddCertificates(m_wrapper, slot.Query(), rows);
    if (!failed.isEmpty()) {
        CryptoInfo(u"Не удалось добавить следующие сертификаты ключей электронной подписи "
                   "уполномоченных представителей ЖВТ в локальный справочник пользователя (ЛСП) "
                   "программного обеспечения \"Справочник сертификатов\" \r\n"_s +
                   u"\r\n"_s + failed.join(u"\r\n"_s) +
                   u"\r\n\r\nОбратитесь в службу поддержки ЖВТ."_s);
        return;
    }
    QStringList subjects;
    for (const CertificateRow &row : rows) {
        // The second half of the query also brings other participants' certificates. They belong
        // in the store but not in the depository's key list.
        if (row.personCode == depository)
            subjects << row.subj;
    }
    // With no depository certificate to go by, the stored list is kept; a rewrite would only empty
    // it.
    if (subjects.isEmpty())
        return;
    QStringList stored;
    {
        // The block ends this query before KeysRewriteSigKeys changes the table it reads.
        TQuerySlot keys;
        TQVTQuery &query = keys.Open(u"select * from sig_keys where person_code = :code"_s,
                                     {{u"code"_s, depository}});
        PreScan(&query);
        while (Scan(query))
            stored << query.GetStr(u"key_id"_s);
    }
    // Order and letter case do not count. Equal sizes alone are not enough: stored A, B against
    // subjects a, C differ because C is not found.
    const bool differ =
        stored.size() != subjects.size() ||
        std::any_of(subjects.begin(), subjects.end(), [&stored](const QString &subj) {
            return !stored.contains(subj, Qt::CaseInsensitive);
        });
    if (differ)
        KeysRewriteSigKeys(subjects, depository);
}

void TDepositoryKeys::LoadCRLsFromTable()
{
    try {
        TQuerySlot slot;
        TQVTQuery &query =
            slot.Open(u"select * from crl where isactive = :active"_s, {{u"active"_s, u"Y"_s}});
        if (query.IsEmpty())
            return;
        // A single list is loaded: the first active row, with no order asked of the database.
        query.First();
        const TUniqueTempFile file(CryptoTempDir(), u"crl-XXXXXX.crl"_s);
        SaveZippedBlobToFile(query, file.Path(), u"crl_body"_s);
        m_wrapper.AddCRLFile(file.Path());
    } catch (const Exception &e) {
        QString text =
            u"Не удалось добавить COC (справочник отозванных сертификатов)\r"_s + e.Message();
        // Errors from the database or the file carry no library code, so the cast gives null for
        // them and only their message is shown.
        const auto *library = dynamic_cast<const EVCertError *>(&e);
        // The code is shown in upper-case hexadecimal with at least two digits: 11 becomes "0B".
        if (library && library->Code() != 0)
            text += u", ErrorCode = "_s +
                    QString::number(library->Code(), 16).toUpper().rightJustified(2, u'0');
        // A list no newer than the one already held needs no action from the user, so it goes to
        // the log; other failures are shown.
        if (library && library->Code() == VCERT_E_CRL_NOT_NEWER)
            WriteLog(text);
        else
            CryptoInfo(text);
    }
}

} // namespace tarn
