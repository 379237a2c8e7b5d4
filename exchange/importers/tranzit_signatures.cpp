/*
 * Sorts the signatures on a transit file by whose key made them, matching the crypto manager's
 * results against the participants' directory. CheckTranzitSenderSign turns the outcome into
 * errors about the letter's sender, while JudgeAgreement turns it into a verdict on a parameters
 * file. Both treat a non-zero Status as a failed signature, and both recognise the depository by
 * key before matching a signature to a participant. No state is kept here between calls.
 */
#include "tranzit_signatures.h"

#include "tranzit_letter.h"

#include <exchange/participants/tranzit_contragent_lookups.h>

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <xml/checks/registrar_doc_errors.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The name must equal a listed one exactly, case included, while key ids are compared without
// regard to case. The directory is asked for the key id only once the name has matched.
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
    // Failed signatures are passed over: with a failed depository signature at 0 and a valid one
    // at 2 the result is 2, which is a position in checks and not the check's own Index.
    for (qsizetype i = 0; i < checks.size(); ++i) {
        if (checks[i].Status == 0 && crypto.IsDepositorySignature(checks[i]))
            return int(i);
    }
    return -1;
}

// Whether the signature is by a key of the depository's list, valid or not.
static bool trzByDepositoryKey(TCryptoManager &crypto, const TSignCheck &check)
{
    return !check.OwnerId.isEmpty() && crypto.IsDepositoryKey(check.OwnerId);
}

// The signer as the findings name it.
static QString trzSignerName(const TSignCheck &check)
{
    return check.SignerName.isEmpty() ? u"<Нет данных>"_s : check.SignerName;
}

// Signatures by certificates the directory lacks, as errors; whether there were any.
static bool trzUnknownSigners(const TSignCheckArray &checks, TRegistrarDocErrors &errors)
{
    bool unknown = false;
    for (const TSignCheck &check : checks) {
        const bool noCertificate =
            check.SignerName.isEmpty() || check.SignerName == u"<Нет данных>"_s;
        // A nameless signature that still verified is let through; each failing one adds its own
        // error.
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
    // Skipping empty parts matters: splitting an empty text would otherwise give a list with one
    // empty name, and the test for an unfilled directory below would not see it.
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
    // Without a signature file checks stays empty, crypto is not called, and the run ends in the
    // "not found" error at the bottom.
    if (QFileInfo::exists(SignFileOf(fileName)))
        crypto().VerifyFile(fileName, checks, false);
    // One unknown certificate ends the check, so the sender is not also reported as not matching.
    if (trzUnknownSigners(checks, errors))
        return;
    const bool checkDover = TranzitControlOn(u"CHECK_DOVER_DATE"_s);
    bool found = false;
    for (const TSignCheck &check : checks) {
        // The depository's countersignature is its own, never the sender's.
        if (trzByDepositoryKey(crypto(), check) || !IsTranzitParticipantCert(code, names, check))
            continue;
        // Set before the status is looked at, so a sender's signature that fails is reported as
        // wrong and not as missing.
        found = true;
        if (check.Status != 0) {
            errors.AddError(u"Подпись неверна. Сертификат - «%1»."_s.arg(check.SignerName), 2, 1);
            return;
        }
        if (!checkDover)
            continue;
        bool hasDovers = false;
        // hasDovers is filled by the call and splits the negative answer: powers of attorney on
        // record but none in force is an error that ends the check, whereas none on record only
        // adds the notice below and the loop goes on.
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

// Whether the check is by one of the signers of the offer (by key id).
static bool trzByOfferSigner(const QStringList &offerSigners, const TSignCheck &check)
{
    // The placeholder is refused as a key id because two signatures without data would otherwise
    // match each other.
    return !check.KeyId.isEmpty() && check.KeyId != u"<Нет данных>"_s &&
           offerSigners.contains(check.KeyId, Qt::CaseInsensitive);
}

TAgreementVerdict JudgeAgreement(TCryptoManager &crypto, const QString &originator,
                                 const QString &fileName, const TOfferOnRecord &offer)
{
    TSignCheckArray checks;
    crypto.VerifyFile(fileName, checks, false);
    const QStringList names =
        GetParticipantCertNames(originator).split(u"\r\n"_s, Qt::SkipEmptyParts);
    TAgreementVerdict verdict;
    int valid = 0;
    bool byDepository = false;
    bool byAcceptor = false;
    bool byOfferer = false;
    for (const TSignCheck &check : checks) {
        const bool ofTheOffer = trzByOfferSigner(offer.Signers, check);
        // A counter-offer is a file of the other side's own; only an acceptance signs the
        // offer again, so only it carries the offerer's signature, valid or not.
        if (ofTheOffer)
            verdict.Acceptance = true;
        // A signature that fails never counts.
        if (check.Status != 0) {
            verdict.Findings << u"Подпись файла параметров договора неверна и не учитывается "
                                "при согласовании. Сертификат - «%1»."_s.arg(trzSignerName(check));
            continue;
        }
        // Counts each signature that verifies, even one that fills none of the three roles below,
        // so the count alone does not prove agreement.
        ++valid;
        if (trzByDepositoryKey(crypto, check)) {
            // A depository key without the usage leaves byDepository unset, and the continue after
            // it keeps the signature from being taken for the acceptor's.
            if (check.HasDepositoryEKU)
                byDepository = true;
            else
                verdict.Findings << u"Подпись ЖВТ на файле параметров договора не учитывается: "
                                    "сертификат %1 не имеет расширенной области применения "
                                    "«ЭДО ЖВТ»"_s.arg(check.OwnerId);
            continue;
        }
        // Comes before the own-key test, which would skip the offerer's signature without
        // recording it when its key is this workstation's.
        if (ofTheOffer) {
            byOfferer = true;
            continue;
        }
        // An own signature by a key outside the offer's signers fills no role; without this skip
        // it would pass for the acceptor's.
        if (!check.OwnerId.isEmpty() && crypto.IsOwnKey(check.OwnerId))
            continue;
        // Neither the depository's nor this side's: the acceptor's, whether or not the
        // participants' directory knows the certificate.
        byAcceptor = true;
        // Only a warning: byAcceptor stays set, so the version can still be agreed.
        if (!IsTranzitParticipantCert(originator, names, check))
            verdict.Findings << u"Сертификат «%1», которым подписан файл параметров договора, "
                                "не найден в справочнике «Участники транзита» для «%2»"_s.arg(
                                    trzSignerName(check), originator);
    }
    verdict.Acceptance = verdict.Acceptance || offer.Unchanged || checks.size() > 2;
    const bool anyFailed = valid < checks.size();
    // Without the offer's signers on record this side's own signature cannot be told apart.
    const bool offererSigned = offer.Signers.isEmpty() || byOfferer;
    // Three valid signatures, one each of the depository, the acceptor and the offerer, give valid
    // 3 of 3 and an agreement. A fourth that fails makes it 3 of 4 and blocks it.
    verdict.Agreed = verdict.Acceptance && valid > 2 && byDepository && byAcceptor &&
                     offererSigned && !anyFailed;
    if (!verdict.Acceptance || verdict.Agreed)
        return verdict;
    // Signed as an acceptance, yet not agreed: both sides learn why, however many signatures
    // it carries.
    const QString notAgreed = u"Договор не отмечен как согласованный: на файле параметров "
                              "договора "_s;
    // Only the first reason that applies is given. The last branch is reached when the offer's
    // signers are unknown and Unchanged alone made this an acceptance: depository and acceptor
    // have signed, valid is 2 and the text says 2 of 2.
    if (anyFailed)
        verdict.Refusal = notAgreed + u"есть неверная подпись"_s;
    else if (!byDepository)
        verdict.Refusal = notAgreed + u"нет действующей подписи ЖВТ"_s;
    else if (!byAcceptor)
        verdict.Refusal = notAgreed + u"нет подписи участника «%1»"_s.arg(originator);
    else if (!offererSigned)
        verdict.Refusal = notAgreed + u"нет подписи участника «%1»"_s.arg(offer.Offerer);
    else
        verdict.Refusal =
            notAgreed + u"действующих подписей %1 из %2"_s.arg(valid).arg(checks.size());
    return verdict;
}

} // namespace tarn
