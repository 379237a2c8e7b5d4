#pragma once

#include <foundation/services/directory_types.h>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarn {

// The directory window of kind, modal, with no mode and no filter pairs; keyFields and
// keyValues (";"-separated, may be empty) restrict the rows as TfrmDirectory::SetKeyFilter.
void ShowDirectory(TDirectoryType kind, const QString &keyFields = {},
                   const QString &keyValues = {}, bool noQuotes = false);

// The directory window of kind under the program's "DICT_EDIT" lock (GetDirectoryLock; a
// nested window shares it), given back on every way out. Refused lock: the user was told,
// nothing else happens. mode is read by plug-ins; pairs are column field, value, ... put into
// the filter panel. A kind with no editor or plug-in registered: "Неизвестный справочник",
// then the window without rows. Throws what opening or a save at close throws.
void ShowDirectoryEx(TDirectoryType kind, const QVariant &mode, const QStringList &pairs,
                     bool noQuotes, const QString &keyValues, const QString &keyFields);

// Whether kind has a window here: a setup row and a registered editor or plug-in.
bool DirectoryAvailable(int kind);

// The settings page's "Анкета" (TSettingsHooks::EditOwnDepositor).
bool EditOwnDepositor(const QString &personCode);

} // namespace tarn
