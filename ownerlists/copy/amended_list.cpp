/*
 * Loads both lists as models, carries the chosen shareholders across one by one and saves the
 * target once at the end. The new register list is added even when no code is found.
 */
#include "amended_list.h"

#include <ownerlists/model/order62_model.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void CopyShareholdersToAmendedList(int sourceDocId, int targetDocId, const QStringList &codes)
{
    TDBOrder62 source(sourceDocId);
    TDBOrder62 target(targetDocId);
    target.RenewShareholderCodes = true;
    source.FindRegisterList(TRegisterListCategory::Add);
    target.AddRegisterList(TRegisterListCategory::Add);
    TDataSet &holders = source.GetDataSet(TDBOrder62::dsShareholders);
    TDataSet &copies = target.GetDataSet(TDBOrder62::dsShareholders);
    for (const QString &code : codes) {
        // Locate also places the source cursor that the reads below depend on. A code given twice
        // is copied twice.
        if (!holders.Locate(u"shareholder_code"_s, code))
            continue;
        target.AddShareholder(TShareholderCategory::Add, true);
        target.SetShareholderData(source.GetShareholderData());
        // Written after SetShareholderData, so the copied data cannot overwrite it.
        copies.Edit();
        copies.FieldByName(u"old_shareholder_code"_s)
            .SetValue(holders.FieldByName(u"shareholder_code"_s).AsString());
        copies.Post();
    }
    target.ApplyUpdates();
}

} // namespace tarn
