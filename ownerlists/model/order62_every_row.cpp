// Walks over every row of one of the owner list's datasets, not only the current master's.

#include "order62_model.h"
#include "order62_sets.h"

#include <foundation/data/client_dataset.h>

namespace tarn {

void TDBOrder62::forEveryRow(int index, const std::function<void(TDataSet &set, int row)> &visit)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    const o62::TSetInfo &info = o62::SetInfo(index);
    if (o62::Editing(set))
        set.Post();
    // A plain value and a flag rather than an optional captured by the lambda: gcc's
    // optimiser took the optional's value for possibly uninitialised there.
    const bool hadRow = !set.IsEmpty();
    const TBookmark at = hadRow ? set.GetBookmark() : TBookmark{};
    const bool linked = info.Master >= 0;
    const auto relink = [&] {
        if (!linked)
            return;
        set.SetMasterLink(&GetDataSet(info.Master), o62::Text(info.LinkField), DetailIndexName());
        if (hadRow)
            set.GotoBookmark(at);
    };
    if (linked)
        set.SetMasterLink(nullptr, {}, {});
    try {
        for (int row = 0; row < set.RecordCount(); ++row)
            visit(set, row);
    } catch (...) {
        relink();
        throw;
    }
    relink();
}

void TDBOrder62::deleteEveryRow(int index, const std::function<bool(TDataSet &set, int row)> &drop)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    const o62::TSetInfo &info = o62::SetInfo(index);
    if (o62::Editing(set))
        set.Post();
    const bool linked = info.Master >= 0;
    const auto relink = [&] {
        if (linked)
            set.SetMasterLink(&GetDataSet(info.Master), o62::Text(info.LinkField), DetailIndexName());
    };
    if (linked)
        set.SetMasterLink(nullptr, {}, {});
    try {
        // From the last row: the rows still to be asked about keep their places.
        for (int row = set.RecordCount() - 1; row >= 0; --row)
            if (drop(set, row)) {
                set.SetRecNo(row + 1);
                set.Delete();
            }
    } catch (...) {
        relink();
        throw;
    }
    relink();
}

} // namespace tarn
