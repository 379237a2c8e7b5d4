/*
 * Asks for the file a crypto menu form works on. The remembered folder and the converted filter go
 * into a request for the installed dialogs, and the folder of the chosen file is stored for the
 * next question. A cancel changes neither the stored folder nor the caller's detached flag.
 */
#include "crypto_file_chooser.h"

#include "crypto_dialogs.h"
#include "crypto_setting.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// "Описание (*.a, *.b)|*.a;*.b|..." as the file dialog's filters "Описание (*.a *.b)".
static QStringList CryptDialogFilters(const QString &filter)
{
    static const QRegularExpression trailingMasks(u"\\s*\\([^()]*\\)\\s*$"_s);
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Descriptions and masks alternate, so "Поручения (*.xml, *.dbf)|*.dbf;*.xml" gives "Поручения
    // (*.dbf *.xml)"; a last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        // "*.*" would miss names without a dot in Qt's matching, so it becomes "*".
        masks.replace(u"*.*"_s, u"*"_s);
        filters << QString(parts[i]).remove(trailingMasks) + u" ("_s + masks + u')';
    }
    return filters;
}

static QString CryptOpenDialogFolder()
{
    QString folder = CryptoSetting(u"LastDir"_s);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = ProgramDir();
    return folder;
}

static void CryptRememberFolder(const QString &fileName)
{
    if (TTARNParamStore *settings = SettingsStore())
        settings->SetStr(u"LastDir"_s, QFileInfo(fileName).absolutePath());
}

std::optional<QString> TCryptoFileChooser::Ask(const QString &preset, const QString &filter,
                                               bool showSignCheck, bool *detached) const
{
    if (!IsGuiThread()) {
        WriteLog(u"Выбор файла недоступен вне основного потока программы"_s);
        return std::nullopt;
    }
    const std::optional<TCryptoFileChoice> chosen = CryptoDialogs().AskOpenFile(
        {CryptOpenDialogFolder(), preset, CryptDialogFilters(filter), showSignCheck});
    if (!chosen)
        return std::nullopt;
    CryptRememberFolder(chosen->FileName);
    // Without the check box the user had no way to choose, and the signature counts as detached.
    if (detached)
        *detached = !showSignCheck || chosen->SignCheck;
    return chosen->FileName;
}

} // namespace tarn
