#pragma once

#include <directories/window/directory_plugin.h>

#include <QList>
#include <QStringList>

#include <memory>

namespace tarn {

class TDBOwnerList;
class TOwnerDirectoryScope;

// The owner directory's plug-in: the owner directory (TDBOwnerList) on the calling thread's
// connection, the one open owner directory while the plug-in lives (its item editors work on
// it), each owner edited in TfrmOwnerListItem. Saving writes the directory in one transaction
// and then carries the changed owners into the owner lists of order 62 that are still being
// prepared. Made by the directory window through the registry; GUI thread.
class TOwnerListDir final : public TDirectory
{
public:
    TOwnerListDir();
    ~TOwnerListDir() override;

    bool IsModified() override;
    void GetDescription(QString &text) override;
    void GetCaption(QString &text) override;
    // A new active legal entity resident in Russia, removed again when its editor is cancelled.
    bool Add() override;
    // The selected owners (several selected in the window's grid) or the current one, each
    // with every row under it.
    bool Delete(const QVariant &key) override;
    bool Edit(const QVariant &key) override;
    bool ApplyChanges() override;
    bool CancelChanges() override;
    TDataSet *GetDataSet() override;
    void SetupGrid(TDirectoryGrid &grid) override;
    // Mode "EDIT": the one owner the window's key filter leaves is edited and saved at once,
    // and the window is not shown.
    bool BeforeShow() override;

    TDBOwnerList &Data() const { return *m_data; }
    // The codes of the owners changed in this window (trimmed, each once).
    const QStringList &ChangedCodes() const { return m_changedCodes; }

private:
    void deleteSelected(const QList<int> &ownerIds);
    QList<int> selectedOwnerIds() const;
    void carryIntoOwnerLists();

    std::unique_ptr<TDBOwnerList> m_data;
    std::unique_ptr<TOwnerDirectoryScope> m_scope;
    bool m_adding = false;
    QStringList m_changedCodes;
};

// The order-62 owner lists still at work that hold a shareholder of one of codes (bound values)
// and are not yet registered, except exceptDocId: status, number, date and id, in no set order.
struct TOwnerListDocument
{
    QString Status;
    QString Number;
    QString Date;
    int DocId = 0;
};
QList<TOwnerListDocument> OwnerListsHoldingClients(const QStringList &codes, int exceptDocId);

} // namespace tarn
