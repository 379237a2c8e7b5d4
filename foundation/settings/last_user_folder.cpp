/*
 * Remembers, for each kind of file, the folder last used, as an entry of the process-wide settings
 * store. Reading falls back step by step when the entry is empty or its folder is gone; without a
 * store, remembering does nothing.
 */
#include "last_user_folder.h"

#include "param_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The setting of each kind's folder.
static QString luKey(TUserFolder kind)
{
    switch (kind) {
    case TUserFolder::SavedFiles:
        return u"LASTDIR_FILES"_s;
    case TUserFolder::PdfExports:
        return u"LASTDIR_PDF"_s;
    case TUserFolder::Spreadsheets:
        return u"LASTDIR_XLSX"_s;
    case TUserFolder::LogArchives:
        return u"LASTDIR_LOG"_s;
    case TUserFolder::Packages:
        return u"LASTDIR_LOAD"_s;
    // Leaves the switch for the common key below, which has no suffix.
    case TUserFolder::General:
        break;
    }
    return u"LASTDIR"_s;
}

QString LastUserFolder(TUserFolder kind)
{
    const TTARNParamStore *settings = SettingsStore();
    const QString last = settings ? settings->GetStr(luKey(kind)) : QString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberLastUserFolder(const QString &file, TUserFolder kind)
{
    if (TTARNParamStore *settings = SettingsStore()) {
        const QString key = luKey(kind);
        // The last path component is dropped: "/home/u/list.xlsx" keeps "/home/u". A folder passed
        // without a trailing slash would keep its parent.
        settings->SetStr(key, QFileInfo(file).absolutePath());
        // Must follow SetStr(): the save flag belongs to an existing entry, and for a missing name
        // the call does nothing.
        settings->SetSaveToIni(key, true);
    }
}

} // namespace tarn
