/*
 * Composes a mail draft with one attachment, writes it to a private temporary folder and hands it
 * to the desktop. A failed write or hand-over ends in an exception.
 */
#include "mail_item.h"

#include <foundation/core/program_temp_dir.h>
#include <platform/core/exceptions.h>
#include <platform/mail/mime_message.h>

#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void ShowOutlookMailItem(const QString &attachmentFile, const QString &recipient,
                         const QString &subject, TDesktopRefused notTaken)
{
    TMimeDraft draft;
    draft.To = {recipient};
    draft.Subject = subject;
    draft.Unsent = true;
    draft.Files = {TMimeDraftFile{attachmentFile, {}, {}}};
    const QByteArray message = ComposeMimeMessage(draft);
    // "report.v2.pdf" gives "report.v2.eml": only the last suffix is replaced.
    const QString fileName =
        CreatePrivateTempDir(u"mail"_s) + u'/' + QFileInfo(attachmentFile).completeBaseName() +
        u".eml"_s;
    QFile file(fileName);
    // NewOnly refuses an existing file, the size comparison catches a short write, and flush()
    // brings out errors of buffered data before the hand-over.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(message) != message.size() || !file.flush())
        throw EFileError(u"Не удалось записать файл «%1»\r%2"_s.arg(fileName, file.errorString()));
    file.close();
    if (!HandFileToDesktop(fileName, std::move(notTaken)))
        throw EInfoException(u"Письмо %1 не открыто: на рабочем столе нет почтовой программы "
                             u"для файлов .eml."_s.arg(fileName));
}

} // namespace tarn
