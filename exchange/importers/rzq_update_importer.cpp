/*
 * Takes in a package of two files, a covering letter and the dictionary update it names, when the
 * sender is found in distribution_centers. CanImport does the checking and more: it finds the
 * letter, looks up the sender, matches the file name, decrypts the update if the letter asks for
 * it and reads its release date. The results stay in members, and Import records the update from
 * them after the base class has done its own import. Import therefore relies on a CanImport that
 * returned true for the same package on the same object.
 */
#include "rzq_update_importer.h"

#include "doc_importers.h"
#include "importer_file_checks.h"
#include "tranzit_importer.h"
#include "update_importer.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/file_utils.h>
#include <xml/dictionary/dictionary_layout.h>
#include <xml/dictionary/dictionary_values.h>
#include <xml/xml_doc_helper.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kRZQLetterRoot = u"COVERING_LETTER"_s;

int TRZQUpdateImporter::FindCoveringLetter(const TFileList &files)
{
    // The bank's letters are taken whatever the case of their root.
    return TTranzitImporter::FindCoveringLetter(files, Qt::CaseInsensitive);
}

// Exactly one row must match: a code that is unknown or listed twice gives nullopt, and CanImport
// then refuses the package. A single row with a blank center still counts and gives "UNK".
std::optional<QString> TRZQUpdateImporter::FindDistributionCenter(const QString &personCode)
{
    TQuerySlot slot;
    TQVTQuery &centers =
        slot.Open(u"select distribution_center from distribution_centers where person_code = :code"_s,
                  {{u"code"_s, personCode}});
    if (centers.RecordCount() != 1)
        return std::nullopt;
    const QString center = centers.GetStr(u"distribution_center"_s).trimmed();
    return center.isEmpty() ? u"UNK"_s : center;
}

// Called only for an encrypted update, so a plain one is accepted even when the context has no
// cryptographic module.
TCryptoManager &TRZQUpdateImporter::crypto() const
{
    if (!Context || !Context->Crypto())
        throw Exception(u"Приём обновлений справочников: не задан криптографический модуль"_s);
    return *Context->Crypto();
}

// Needs m_winfIndex already set and a package of two files. The path returned is the package's
// own; the letter's text is only compared with its last part, so "update.xml" matches
// "UPDATE.XML".
std::optional<QString> TRZQUpdateImporter::updateFile(const TFileList &files,
                                                      const QString &fileName) const
{
    // The letter only names the package's other file: a plain name, never a path that would
    // reach beyond the folder the run unpacked the package into.
    const QString update = files[m_winfIndex == 0 ? 1 : 0];
    if (fileName.contains(u'/') || fileName.contains(u'\\') ||
        QFileInfo(update).fileName().compare(fileName, Qt::CaseInsensitive) != 0) {
        WriteLog(u"Обновление справочников для РЗК: сопроводительное письмо называет файл «%1», "
                 "которого нет в пакете"_s.arg(fileName));
        return std::nullopt;
    }
    return update;
}

bool TRZQUpdateImporter::CanImport(const TFileList &files)
{
    // The later choice of the other file depends on this count: a letter at 0 means the update is
    // at 1, a letter at 1 means it is at 0.
    if (files.Count() != 2)
        return false;
    m_winfIndex = FindCoveringLetter(files);
    if (m_winfIndex < 0)
        return false;
    TXMLDocHelper letter;
    if (!LoadXmlQuietly(letter, files[m_winfIndex]))
        return false;
    const TXMLNode root = letter.GetDocumentElement();
    if (root.NodeName().compare(kRZQLetterRoot, Qt::CaseInsensitive) != 0)
        return false;
    const TXMLNode sender =
        letter.SelectNode(root, u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s, false, 1);
    if (sender.IsNull())
        return false;
    const std::optional<QString> center = FindDistributionCenter(sender.Text());
    if (!center)
        return false;
    const TXMLNode doc = letter.SelectNode(root, u"DOC"_s);
    if (doc.IsNull())
        return false;
    if (letter.MustGetNodeValue(doc, u"ORIGINAL_FILE_NAME"_s)
            .compare(u"UPDATE.XML"_s, Qt::CaseInsensitive) != 0)
        return false;
    const int updateIndex = m_winfIndex == 0 ? 1 : 0;
    const std::optional<QString> received =
        updateFile(files, letter.MustGetNodeValue(doc, u"FILE_NAME"_s));
    if (!received)
        return false;

    QString update = *received;
    QString decrypted;
    // Covers every way out, early returns and exceptions included. It captures by reference
    // because the name is still empty here and is filled in only for an encrypted update.
    const auto removeDecrypted = qScopeGuard([&decrypted] {
        if (decrypted.isEmpty())
            return;
        QFile::remove(decrypted);
        QFile::remove(SignFileOf(decrypted));
    });
    // Only the exact text "YES" leads to decryption; with "yes" the file would be read as it
    // stands.
    if (TXMLDocHelper::GetAttribute(doc, u"ENCRYPTED"_s) == u"YES") {
        // The name is set before decryption starts, so the guard also removes a partly written
        // file when decryption fails.
        decrypted = GetUniqueFileName(ChangeFileExt(update, u".CRY"_s));
        try {
            crypto().DecryptFileTo(update, decrypted);
        } catch (const EAbort &) {
            // An abort passes on unchanged, neither logged nor replaced by the fatal error below.
            throw;
        } catch (const Exception &e) {
            WriteLog(u"Расшифровка файла %1: %2"_s.arg(update, e.Message()));
            throw EFatalTranzitException(
                u"Получатель не смог расшифровать \"закрытый конверт\". \rВозможно, у получателя "
                "в справочнике сертификатов отсутствует сертификат отправителя или отправитель "
                "зашифровал не для данного сертификата получателя."_s);
        }
        crypto().DetachSignFile(decrypted, {}, {});
        update = decrypted;
    }

    TXMLDocHelper body;
    if (!LoadXmlQuietly(body, update))
        return false;
    const TXMLNode updateRoot = body.GetDocumentElement();
    if (updateRoot.NodeName().compare(u"UPDATE"_s, Qt::CaseInsensitive) != 0)
        return false;
    // Found and read as the updater finds and reads it, so an update taken in can be applied.
    m_releaseDate = ParseDictReleaseDate(DictReleaseDateText(body));
    m_updateImpFileId = files.GetImpFileID(updateIndex);
    m_distributionCenter = *center;
    // Runs after the last check, so a package refused earlier leaves the stored file as it was
    // received, and before the guard deletes the decrypted copy.
    if (!decrypted.isEmpty())
        UpdateStoredFile(files.GetFileID(updateIndex), decrypted, false, true);
    return true;
}

void TRZQUpdateImporter::Import(TFileList &files)
{
    // The base import comes first: if it throws, no received update is recorded.
    TDocImporter::Import(files);
    RecordReceivedUpdate(m_updateImpFileId, m_releaseDate, m_distributionCenter);
}

QString TRZQUpdateImporter::GetCaption()
{
    return u"Обновление справочников для РЗК"_s;
}

void RegisterRZQUpdateImporter(TDocImporters &importers)
{
    importers.AddImporter(std::make_unique<TRZQUpdateImporter>());
}

} // namespace tarn
