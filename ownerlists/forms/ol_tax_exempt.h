#pragma once

#include <directories/lists/custom_list.h>

namespace tarn {

class TDBOrder62;

// "Основания для налоговых льгот" of a shareholder in an owner list (model dataset 9): the
// documents in the order-62 columns, each edited and checked by the owner directory's tax
// exemption editor bound to those columns. An empty narrative shows the name of the code in
// the PARTAD dictionary "TAXD". Owned by its parent; GUI thread.
class TfrmOlTaxExempt final : public TfrmCustomList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlTaxExempt)

public:
    explicit TfrmOlTaxExempt(QWidget *parent = nullptr);
    ~TfrmOlTaxExempt() override;

    // The model's tax exemptions (the open list's when null) with its key list.
    void Bind(TDBOrder62 *model = nullptr);
    // The rows are checked by hidden editors bound to the list's columns (the scope is set
    // for exactly the run, also when it throws).
    bool CheckData() override;

protected:
    void SetupItemForm(TfrmDirectoryItemBase &form) override;
};

} // namespace tarn
