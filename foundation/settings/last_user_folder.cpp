#include "last_user_folder.h"

#include "param_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString LastUserFolder()
{
    const TTARNParamStore *settings = SettingsStore();
    const QString last = settings ? settings->GetStr(u"LASTDIR"_s) : QString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberLastUserFolder(const QString &file)
{
    if (TTARNParamStore *settings = SettingsStore()) {
        settings->SetStr(u"LASTDIR"_s, QFileInfo(file).absolutePath());
        settings->SetSaveToIni(u"LASTDIR"_s, true);
    }
}

} // namespace tarn
