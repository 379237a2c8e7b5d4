#pragma once

#include <directories/window/directory_plugin.h>
#include <exchange/participants/tranzit_contragents_data.h>

namespace tarn {

// The transit participants directory's plug-in: the participants with their registration
// documents and personal accounts (TDBTranzitContragents on the calling thread's connection,
// the open transit participants directory while the plug-in lives), each edited in
// TfrmDirectoryItemTrztContragents. Made by the directory window through the registry; GUI
// thread.
class TTranzitContragentsDir final : public TDataObjectDirectory<TDBTranzitContragents>
{
public:
    TTranzitContragentsDir();
    ~TTranzitContragentsDir() override;

    void GetDescription(QString &text) override;
    void GetCaption(QString &text) override;
    // A new legal entity whose sending method is given in each document, checked by name and
    // documents in the strictest way; removed again when its editor is cancelled.
    bool Add() override;
    bool Delete(const QVariant &key) override;
    bool Edit(const QVariant &key) override;
    TDataSet *GetDataSet() override;
    // The sending method is shown by its name in a column of its own.
    void SetupGrid(TDirectoryGrid &grid) override;
};

} // namespace tarn
