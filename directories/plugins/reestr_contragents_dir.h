#pragma once

#include <directories/contragents/reestr_contragents.h>
#include <directories/window/directory_plugin.h>

namespace tarn {

// The contragents directory's plug-in: the counterparties in registers and depositories with
// their documents and accounts (TDbReestrContragents on the calling thread's connection, the
// open contragents directory while the plug-in lives), each edited in
// TfrmDirectoryItemContragentForm. Made by the directory window through the registry; GUI
// thread.
class TReestrContragentsDir final : public TDataObjectDirectory<TDbReestrContragents>
{
public:
    TReestrContragentsDir();
    ~TReestrContragentsDir() override;

    void GetDescription(QString &text) override;
    void GetCaption(QString &text) override;
    // A new contragent in Russia, removed again when its editor is cancelled.
    bool Add() override;
    // The current contragent with its documents and accounts.
    bool Delete(const QVariant &key) override;
    bool Edit(const QVariant &key) override;
    TDataSet *GetDataSet() override;
    void SetupGrid(TDirectoryGrid &grid) override;
};

} // namespace tarn
