#pragma once

#include "exchanger.h"

#include <QFunctionPointer>

#include <memory>

class QLibrary;

namespace tarn {

class TAutoIEEngine;

// The automatic export: each turn receives through the active receiver (what it imports is
// queued in pg_exports), then, holding the semaphore, writes every queued document into a
// folder of its own below the inbox and every receipt beside the sent document it answers.
// Runs on the background thread's data module.
class TAutoExport final : public TOnlineReceiver
{
public:
    TAutoExport(TExchangerEventsWaiter *window, TAutoIEEngine &engine);
    // Unloads the plug-in library.
    ~TAutoExport() override;
    QString Name() const override;

    // Kept with a trailing "/"; a change deactivates the exchanger.
    const QString &InboxFolder() const { return m_inbox; }
    void SetInboxFolder(const QString &folder);
    // The back-office's library that would be told of exported documents: a bare file name in
    // the program folder (empty: none). A change deactivates the exchanger.
    const QString &PluginName() const { return m_pluginName; }
    void SetPluginName(const QString &name);
    // Whether the plug-in's entry point was found.
    bool PluginLoaded() const { return m_entry != nullptr; }

protected:
    void ExecuteEx() override;
    // The crypto keys, the sent and errors folders, the active receiver's settings, the plug-in
    // and the inbox.
    void Activate() override;
    void Deactivate() override;

private:
    void exportQueue();
    void exportReceipt(int docId, const QString &mesType, qint64 fileId);
    // False when the document's folder could not be made (the row stays queued).
    bool exportDocument(int docId);
    void markDone(int docId, const QString &mesType);
    void loadPlugin();

    TAutoIEEngine &m_engine;
    QString m_inbox;
    QString m_pluginName;
    std::unique_ptr<QLibrary> m_plugin;
    QFunctionPointer m_entry = nullptr;
};

} // namespace tarn
