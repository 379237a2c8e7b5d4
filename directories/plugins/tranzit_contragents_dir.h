#pragma once

#include <directories/window/directory_plugin.h>

#include <memory>

namespace tarn {

class TDBTranzitContragents;

// The transit participants directory's plug-in: the participants with their registration
// documents and personal accounts (TDBTranzitContragents on the calling thread's connection,
// the open transit participants directory while the plug-in lives), each edited in
// TfrmDirectoryItemTrztContragents. Made by the directory window through the registry; GUI
// thread.
class TTranzitContragentsDir final : public TDirectory
{
public:
    TTranzitContragentsDir();
    ~TTranzitContragentsDir() override;

    bool IsModified() override;
    void GetDescription(QString &text) override;
    void GetCaption(QString &text) override;
    // A new legal entity whose sending method is given in each document, checked by name and
    // documents in the strictest way; removed again when its editor is cancelled.
    bool Add() override;
    bool Delete(const QVariant &key) override;
    bool Edit(const QVariant &key) override;
    bool ApplyChanges() override;
    bool CancelChanges() override;
    TDataSet *GetDataSet() override;
    // The sending method is shown by its name in a column of its own.
    void SetupGrid(TDirectoryGrid &grid) override;

    TDBTranzitContragents &Data() const { return *m_data; }

private:
    std::unique_ptr<TDBTranzitContragents> m_data;
};

} // namespace tarn
