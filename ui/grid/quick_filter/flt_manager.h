#pragma once

#include <QObject>
#include <QPointer>

#include <unordered_map>
#include <vector>

namespace tarn {

class TDataSet;
class TFltEdit;

// Decides, row by row, whether a row passes the quick-filter edits under a dataset's grids,
// and keeps suspensions of that work while panels rebuild. It installs itself as the
// dataset's OnFilterRecord when an edit binds the dataset (replacing any other handler); the
// dataset's own Filter text is evaluated beside it, and a row shows only when both accept.
//
// Edits and suspension counters are kept per dataset, so a row visit looks only at the edits of
// its own dataset. The record filter stays on a dataset after its edits are gone (it then
// accepts every row). One instance, FltManager(); GUI thread only.
class TFltManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFltManager)

public:
    TFltManager();
    ~TFltManager() override;

    // Adds edit under its dataset and installs the record filter there; nothing without a
    // dataset. The edit unregisters before it is destroyed or bound to another dataset.
    void RegisterEdit(TFltEdit *edit);
    void UnregisterEdit(TFltEdit *edit);

    // Starts (finish false) or ends (finish true) a suspension of dataset: while suspended its
    // edits filter nothing and their changes do not refilter. When the last suspension ends with
    // apply, the dataset is refiltered when some edit has text or its Filter text is not empty,
    // else its filtering is switched off; the current record stays where it was when it can.
    // Failures of that refiltering are swallowed. Prefer TFltSuspension.
    void Suspend(TDataSet *dataSet, bool finish, bool apply);
    // True unless dataset is suspended.
    bool IsActive(const TDataSet *dataSet) const;
    // True when an edit of dataset has text.
    bool HasFilters(const TDataSet *dataSet) const;
    // Whether the current row of dataset passes all its edits (a suspended dataset passes).
    bool FilterRecord(TDataSet &dataSet) const;

private:
    struct TDataSetEntry
    {
        std::vector<TFltEdit *> Edits; // not owned; they unregister when they go
        QMetaObject::Connection Destroyed;
        bool FilterInstalled = false;
        int Suspended = 0;
    };

    TDataSetEntry &entry(TDataSet *dataSet);
    void dropIfUnused(const TDataSet *dataSet);
    static void applyAfterSuspension(TDataSet &dataSet, bool hasFilters);

    std::unordered_map<const TDataSet *, TDataSetEntry> m_dataSets;
};

// The one quick-filter manager of the program.
TFltManager &FltManager();

// Suspends a dataset's quick filters for the lifetime of the guard and ends the suspension
// (with apply) however the scope is left, so the counter stays balanced on errors.
class TFltSuspension final
{
public:
    // dataSet may be null: the guard then does nothing.
    TFltSuspension(TDataSet *dataSet, bool apply);
    ~TFltSuspension();
    Q_DISABLE_COPY_MOVE(TFltSuspension)

private:
    QPointer<TDataSet> m_dataSet; // not owned
    bool m_apply;
};

} // namespace tarn
