/*
 * Judges the depository's signature on a file and records all the file's signatures in
 * imp_files_signs. CheckDepositorySign verifies the file and passes the checks to ReadFileSigns,
 * which adds the signers' names; the result can be recorded later, without the crypto manager,
 * once the file id is known. Checks and Signers run in parallel, and DepositoryIndex and sign_no
 * are positions in them. The signature rows are required, while the owners' names are optional at
 * both reading and writing.
 */
#include "depository_sign.h"

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString &depositoryPersonCode()
{
    static const QString code = u"QVT000000000"_s;
    return code;
}

TFileSigns ReadFileSigns(TCryptoManager &crypto, const TSignCheckArray &checks,
                         int depositoryIndex)
{
    TFileSigns signs{checks, depositoryIndex, {}};
    for (const TSignCheck &check : checks) {
        TFileSigns::TSigner signer;
        try {
            if (const TSignInfo info = crypto.GetSignInfo(check.Index); info.Cert)
                signer = {info.Cert->Name.left(255), info.Cert->Organization.left(255)};
        } catch (const Exception &e) {
            // Only the journal's names are missing; the verdict stands.
            WriteLog(u"Не удалось прочитать сертификат подписи %1: %2"_s.arg(check.Index).arg(
                e.Message()));
        }
        // Appended even when the certificate could not be read, as an empty signer, because a gap
        // would shift the later names onto other signatures.
        signs.Signers.append(signer);
    }
    return signs;
}

void RecordFileSigns(const TFileSigns &signs, qint64 fileId)
{
    const TSignCheckArray &checks = signs.Checks;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        // Failed signatures are recorded too, with their status. These inserts stand outside the
        // tolerated block, so an error here reaches the caller.
        ExecSQLFmt(u"insert into imp_files_signs (file_id, sign_no, key_id, sign_result) "
                   "values (:file_id, :sign_no, :key_id, :result)"_s,
                   {{u"file_id"_s, fileId},
                    {u"sign_no"_s, int(i)},
                    {u"key_id"_s, checks[i].OwnerId.left(255)},
                    {u"result"_s, checks[i].Status}});
    }
    // Owners are filled in by a second pass over rows already inserted, so that an error here is
    // logged and does not cost the signatures themselves.
    RunTolerated(
        [&] {
            for (qsizetype i = 0; i < checks.size(); ++i) {
                const QVariantMap row{{u"file_id"_s, fileId}, {u"sign_no"_s, int(i)}};
                // The passing depository signature gets the person code in place of names. An
                // index of -1 matches no row, so a depository signature that failed is recorded by
                // its certificate's names like the others.
                if (i == signs.DepositoryIndex) {
                    QVariantMap values = row;
                    values.insert(u"code"_s, depositoryPersonCode());
                    ExecSQLFmt(u"update imp_files_signs set person_code = :code "
                               "where file_id = :file_id and sign_no = :sign_no"_s,
                               values);
                } else if (i < signs.Signers.size() && !signs.Signers[i].Name.isEmpty()) {
                    QVariantMap values = row;
                    values.insert(u"surname"_s, signs.Signers[i].Name);
                    values.insert(u"org"_s, signs.Signers[i].Organization);
                    ExecSQLFmt(u"update imp_files_signs set surname = :surname, "
                               "organization_name = :org "
                               "where file_id = :file_id and sign_no = :sign_no"_s,
                               values);
                }
            }
        },
        [&](const Exception &e) {
            WriteLog(u"Не удалось записать владельцев подписей файла %1: %2"_s.arg(fileId).arg(
                e.Message()));
        });
}

void RecordFileSigns(TCryptoManager &crypto, const TSignCheckArray &checks, qint64 fileId,
                     int depositoryIndex)
{
    // For callers that already have the file id: reads the names and records everything in one
    // step.
    RecordFileSigns(ReadFileSigns(crypto, checks, depositoryIndex), fileId);
}

TDepositorySignVerdict CheckDepositorySign(TCryptoManager &crypto, const QString &fileName)
{
    TDepositorySignVerdict verdict;
    const QString notSigned = u"Файл не подписан ЭЦП ЖВТ."_s;
    // Tested before verifying, so an unsigned file is reported as unsigned and not as wrongly
    // signed.
    if (!QFileInfo::exists(SignFileOf(fileName))) {
        verdict.ErrorText = notSigned;
        return verdict;
    }
    TSignCheckArray checks;
    try {
        crypto.VerifyFile(fileName, checks, false);
    } catch (const EAbort &) {
        // Placed ahead of the general handler so that an abort is passed on and not reported as a
        // wrong signature.
        throw;
    } catch (const Exception &e) {
        // A signature the library cannot even read is no valid one.
        WriteLog(u"Проверка подписи файла %1: %2"_s.arg(fileName, e.Message()));
        verdict.ErrorText = u"ЭЦП ЖВТ не верна."_s;
        return verdict;
    }
    bool found = false;
    int passedIndex = -1;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const TSignCheck &check = checks[i];
        // The loop does not stop at the first depository signature. Passed, once set, stays set,
        // and ErrorText keeps the last problem met, so a file with one good and one failed
        // depository signature ends with both filled.
        if (!check.OwnerId.isEmpty() && crypto.IsDepositoryKey(check.OwnerId)) {
            found = true;
            if (check.Status != 0) {
                verdict.ErrorText = u"ЭЦП ЖВТ не верна."_s;
            } else if (!check.HasDepositoryEKU) {
                // Without the depository's usage the certificate may sign, but not for it.
                verdict.ErrorText =
                    u"Сертификат %1 не имеет расширенной области применения «ЭДО ЖВТ»"_s.arg(
                        check.OwnerId);
            } else {
                verdict.Passed = true;
                // Keeps the first that passes: with good ones at 1 and 3 the index stays 1.
                if (passedIndex < 0)
                    passedIndex = int(i);
            }
        } else if (check.Status == 0 && !check.OwnerId.isEmpty()
                   && crypto.IsOwnKey(check.OwnerId)) {
            verdict.SignedByOwn = true;
        }
    }
    // Done for a failed verdict as well, so the signatures can still be recorded; passedIndex is
    // then -1.
    verdict.Signs = ReadFileSigns(crypto, checks, passedIndex);
    // Covers a file signed only by others, and one whose check returned no signatures.
    if (!found)
        verdict.ErrorText = notSigned;
    return verdict;
}

} // namespace tarn
