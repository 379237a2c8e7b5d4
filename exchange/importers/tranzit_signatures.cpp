#include "tranzit_signatures.h"

#include "tranzit_letter.h"

#include <exchange/participants/tranzit_contragent_lookups.h>

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <xml/checks/registrar_doc_errors.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool IsTranzitParticipantCert(const QString &personCode, const QStringList &names,
                              const TSignCheck &check)
{
    if (!names.contains(check.SignerName))
        return false;
    const QString keyId = GetParticipantCertKeyId(personCode, check.SignerName);
    return keyId.isEmpty() || keyId.compare(check.KeyId, Qt::CaseInsensitive) == 0;
}

int TranzitDepositoryIndex(TCryptoManager &crypto, const TSignCheckArray &checks)
{
    for (qsizetype i = 0; i < checks.size(); ++i) {
        if (checks[i].Status == 0 && crypto.IsDepositorySignature(checks[i]))
            return int(i);
    }
    return -1;
}

// Signatures by certificates the directory lacks, as errors; whether there were any.
static bool trzUnknownSigners(const TSignCheckArray &checks, TRegistrarDocErrors &errors)
{
    bool unknown = false;
    for (const TSignCheck &check : checks) {
        const bool noCertificate =
            check.SignerName.isEmpty() || check.SignerName == u"<Нет данных>"_s;
        if (noCertificate && check.Status != 0) {
            errors.AddError(
                u"Невозможно проверить подпись отправителя, т.к. открытый ключ сертификата, "
                "которым подписан пакет, отсутствует в \"Справочнике сертификатов\". Для "
                "получения сертификатов отправьте \"Запрос сертификатов\" из справочника "
                "\"Участники транзита\""_s,
                2, 1);
            unknown = true;
        }
    }
    return unknown;
}

void CheckTranzitSenderSign(const std::function<TCryptoManager &()> &crypto, const QString &code,
                            const QString &fileName, TRegistrarDocErrors &errors)
{
    const QStringList names = GetParticipantCertNames(code).split(u"\r\n"_s, Qt::SkipEmptyParts);
    if (names.isEmpty()) {
        errors.AddError(
            u"Для «%1» не заполнены поля справочника «Участники транзита», участвующие в проверке "
            "«Проверять подпись отправителя». Проверка правильности предоставленной информации о "
            "«%1» не производилась."_s.arg(code),
            1, 1);
        return;
    }
    TSignCheckArray checks;
    if (QFileInfo::exists(SignFileOf(fileName)))
        crypto().VerifyFile(fileName, checks, false);
    if (trzUnknownSigners(checks, errors))
        return;
    const bool checkDover = TranzitControlOn(u"CHECK_DOVER_DATE"_s);
    bool found = false;
    for (const TSignCheck &check : checks) {
        if (!IsTranzitParticipantCert(code, names, check))
            continue;
        found = true;
        if (check.Status != 0) {
            errors.AddError(u"Подпись неверна. Сертификат - «%1»."_s.arg(check.SignerName), 2, 1);
            return;
        }
        if (!checkDover)
            continue;
        bool hasDovers = false;
        if (!HasValidDover(code, check.SignerName, hasDovers) && hasDovers) {
            errors.AddError(
                u"Нет действующей доверенности сертификата «%1»."_s.arg(check.SignerName), 2, 1);
            return;
        }
        if (!hasDovers)
            errors.AddError(
                u"Для «%1» не заполнены поля справочника «Участники транзита», участвующие в "
                "проверке «Проверять срок действия доверенности участника транзита». Проверка "
                "правильности предоставленной  информации о «%1» не производилась."_s.arg(code),
                1, 1);
    }
    if (!found)
        errors.AddError(u"Сертификаты «%1» не соответствует коду отправителя «%2»"_s.arg(
                            names.join(u"; "_s), code),
                        2, 1);
}

bool IsAgreedByDepository(TCryptoManager &crypto, const QString &originator,
                          const QString &fileName)
{
    // A failed signature never counts.
    TSignCheckArray checks;
    crypto.VerifyFile(fileName, checks, false);
    const QStringList names =
        GetParticipantCertNames(originator).split(u"\r\n"_s, Qt::SkipEmptyParts);
    bool byOriginator = false;
    bool byOwn = false;
    bool byDepository = false;
    for (const TSignCheck &check : checks) {
        if (check.Status != 0)
            continue;
        if (crypto.IsDepositorySignature(check))
            byDepository = true;
        else if (!check.OwnerId.isEmpty() && crypto.IsOwnKey(check.OwnerId))
            byOwn = true;
        else if (IsTranzitParticipantCert(originator, names, check))
            byOriginator = true;
    }
    return checks.size() > 2 && byOriginator && byOwn && byDepository;
}

} // namespace tarn
