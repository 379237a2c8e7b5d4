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

// The certificate's names for one row; a failure is tolerated by the caller's savepoint.
static void depositorySignNames(TCryptoManager &crypto, const TSignCheck &check, qint64 fileId)
{
    const TSignInfo info = crypto.GetSignInfo(check.Index);
    if (!info.Cert)
        return;
    ExecSQLFmt(u"update imp_files_signs set surname = :surname, organization_name = :org "
               "where file_id = :file_id and sign_no = :sign_no"_s,
               {{u"surname"_s, info.Cert->Name.left(255)},
                {u"org"_s, info.Cert->Organization.left(255)},
                {u"file_id"_s, fileId},
                {u"sign_no"_s, check.Index}});
}

void RecordFileSigns(TCryptoManager &crypto, const TSignCheckArray &checks, qint64 fileId,
                     int depositoryIndex)
{
    for (qsizetype i = 0; i < checks.size(); ++i) {
        ExecSQLFmt(u"insert into imp_files_signs (file_id, sign_no, key_id, sign_result) "
                   "values (:file_id, :sign_no, :key_id, :result)"_s,
                   {{u"file_id"_s, fileId},
                    {u"sign_no"_s, int(i)},
                    {u"key_id"_s, checks[i].OwnerId.left(255)},
                    {u"result"_s, checks[i].Status}});
    }
    RunTolerated(
        [&] {
            for (qsizetype i = 0; i < checks.size(); ++i) {
                if (i == depositoryIndex) {
                    ExecSQLFmt(u"update imp_files_signs set person_code = :code "
                               "where file_id = :file_id and sign_no = :sign_no"_s,
                               {{u"code"_s, depositoryPersonCode()},
                                {u"file_id"_s, fileId},
                                {u"sign_no"_s, int(i)}});
                } else {
                    depositorySignNames(crypto, checks[i], fileId);
                }
            }
        },
        [&](const Exception &e) {
            WriteLog(u"Не удалось записать владельцев подписей файла %1: %2"_s.arg(fileId).arg(
                e.Message()));
        });
}

bool CheckDepositorySign(TCryptoManager &crypto, const QString &fileName, qint64 fileId,
                         QString &errorText, bool &signedByOwn)
{
    errorText.clear();
    signedByOwn = false;
    const QString notSigned = u"Файл не подписан ЭЦП ЖВТ."_s;
    if (!QFileInfo::exists(SignFileOf(fileName))) {
        errorText = notSigned;
        return false;
    }
    TSignCheckArray checks;
    try {
        crypto.VerifyFile(fileName, checks, false);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // A signature the library cannot even read is no valid one.
        WriteLog(u"Проверка подписи файла %1: %2"_s.arg(fileName, e.Message()));
        errorText = u"ЭЦП ЖВТ не верна."_s;
        return false;
    }
    bool result = false;
    bool found = false;
    int passedIndex = -1;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const TSignCheck &check = checks[i];
        if (!check.OwnerId.isEmpty() && crypto.IsDepositoryKey(check.OwnerId)) {
            found = true;
            if (check.Status != 0) {
                errorText = u"ЭЦП ЖВТ не верна."_s;
            } else if (!check.HasDepositoryEKU) {
                // Without the depository's usage the certificate may sign, but not for it.
                errorText = u"Сертификат %1 не имеет расширенной области применения «ЭДО ЖВТ»"_s
                                .arg(check.OwnerId);
            } else {
                result = true;
                if (passedIndex < 0)
                    passedIndex = int(i);
            }
        } else if (check.Status == 0 && !check.OwnerId.isEmpty()
                   && crypto.IsOwnKey(check.OwnerId)) {
            signedByOwn = true;
        }
    }
    RecordFileSigns(crypto, checks, fileId, passedIndex);
    if (!found)
        errorText = notSigned;
    return result;
}

} // namespace tarn
