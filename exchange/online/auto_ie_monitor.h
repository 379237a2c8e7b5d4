#pragma once

#include "auto_import.h"
#include "online_monitor.h"

namespace tarn {

class TAutoIEEngine;

// The automatic export/import's monitor: the mode "Авто экспорт-импорт" with a TAutoExport as
// its receiving and a TAutoImport as its sending exchanger, configured with the folders and the
// plug-in below. Made and owned by the automatic export/import window.
class TAutoIEMonitor final : public TOnlineMonitor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAutoIEMonitor)

public:
    TAutoIEMonitor(TAutoImportParts parts, TAutoIEEngine &engine, QObject *parent = nullptr);
    ~TAutoIEMonitor() override;

    QString OutboxFolder;
    QString InboxFolder;
    QString PluginName;

protected:
    // The outbox to the import, the inbox and the plug-in to the export, then the enabling.
    void ConfigureExchanger(TCustomExchanger &exchanger, bool isReceiver) override;
};

} // namespace tarn
