#pragma once

#include <QList>

namespace tarn {

// The pages of the settings dialog, numbered as the dialog numbers them.
enum TSettingsPage : int {
    spGeneral = 0,  // "Общие"
    spFolders = 1,  // "Папки"
    spExchange = 2, // "Ввод - вывод"
    spCrypto = 3,   // "Криптозащита"
    spView = 4,     // "Вид"
    spDocuments = 5 // "Документы"
};

// Every way into the settings dialog passes here, whichever pages it opens: the pages change
// where documents go and which keys the depository is trusted with, so each needs the
// permission SETSETTINGS, no running background mode, and the "PARAM" lock for as long as the
// dialog is open. Refusals are shown here (the lock shows its own). True when the dialog was
// closed with OK; false when refused or cancelled. GUI thread.
bool EditSettingsPages(const QList<int> &pages, int activePage);
// All six pages with the first current: the settings action's entry.
bool EditGlobalProps();

// Routes the crypto manager's parameter editing (CryptoParamsHooks().EditCryptoParams) through the
// gate with the crypto page alone.
void RegisterSettingsGate();

} // namespace tarn
