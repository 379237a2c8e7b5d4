/*
 * Recognises confirmations of sent packages as a single file whose name starts with C, told apart
 * by content: RTF text or an HTM document kind. Both importers run the base Import first, for the
 * file id and log lines, then move the file to the folder set in ConfirmationDir. Nothing else is
 * written here except an error line for a failure notice.
 */
#include "confirmation_importers.h"

#include "html_meta.h"
#include "importer_file_checks.h"
#include "importer_log.h"

#include <exchange/incoming/file_list.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool TConfirmationImporter::CanImport(const TFileList &files)
{
    return files.Count() == 1 && FileNameBeginsWith(files[0], u'C') && BeginsAsRtf(files[0]);
}

void TConfirmationImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    MoveToTargetDir(files);
}

QString TConfirmationImporter::GetTargetDir()
{
    return TargetDirSetting(u"ConfirmationDir"_s);
}

QString TConfirmationImporter::GetCaption()
{
    return u"Уведомление о получении пакета ЭД"_s;
}

bool THTMConfirmationImporter::CanImport(const TFileList &files)
{
    if (files.Count() != 1 || !FileNameBeginsWith(files[0], u'C') ||
        !HasFileExtension(files[0], u".HTM"_s))
        return false;
    const QString kind = GetHTMLDocType(files[0]);
    // Import reads this flag later, so CanImport must have run last on the same file; a file
    // refused by the checks above leaves the flag unchanged.
    m_errorNotice = kind.compare(u"NOTICE_RECEPT_ERROR"_s, Qt::CaseInsensitive) == 0;
    return m_errorNotice || kind.compare(u"NOTICE_RECEPT"_s, Qt::CaseInsensitive) == 0;
}

void THTMConfirmationImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    if (m_errorNotice)
        LogImportError(Context,
                       u"Уведомление об ошибке при обработке пакетов электронных документов"_s);
    MoveToTargetDir(files);
}

QString THTMConfirmationImporter::GetTargetDir()
{
    return TargetDirSetting(u"ConfirmationDir"_s);
}

QString THTMConfirmationImporter::GetCaption()
{
    return u"Уведомление о получении пакета ЭД"_s;
}

} // namespace tarn
