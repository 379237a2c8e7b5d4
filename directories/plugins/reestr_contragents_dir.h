#pragma once

#include <directories/window/directory_plugin.h>

#include <memory>

namespace tarn {

class TDbReestrContragents;

// The contragents directory's plug-in: the counterparties in registers and depositories with
// their documents and accounts (TDbReestrContragents on the calling thread's connection, the
// open contragents directory while the plug-in lives), each edited in
// TfrmDirectoryItemContragentForm. Made by the directory window through the registry; GUI
// thread.
class TReestrContragentsDir final : public TDirectory
{
public:
    TReestrContragentsDir();
    ~TReestrContragentsDir() override;

    bool IsModified() override;
    void GetDescription(QString &text) override;
    void GetCaption(QString &text) override;
    // A new contragent in Russia, removed again when its editor is cancelled.
    bool Add() override;
    // The current contragent with its documents and accounts.
    bool Delete(const QVariant &key) override;
    bool Edit(const QVariant &key) override;
    bool ApplyChanges() override;
    bool CancelChanges() override;
    TDataSet *GetDataSet() override;
    void SetupGrid(TDirectoryGrid &grid) override;

    TDbReestrContragents &Data() const { return *m_data; }

private:
    std::unique_ptr<TDbReestrContragents> m_data;
};

} // namespace tarn
