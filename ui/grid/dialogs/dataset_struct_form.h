#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmDataSetStruct;
}

namespace tarn {

class TDataSet;
class TMemoryDataSet;

// The field-structure view: one row per field of a dataset with its name, the Russian name of
// its type, its size and whether it is required, in a data grid over an in-memory list.
// Owned by its caller; GUI thread only.
class TfrmDataSetStruct final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDataSetStruct)

public:
    explicit TfrmDataSetStruct(QWidget *parent = nullptr);
    ~TfrmDataSetStruct() override;

    // Lists the fields of dataSet, opening it when closed (it stays open; its own failure to
    // open is thrown).
    void ShowStruct(TDataSet &dataSet);
    // The listed rows, for the grid's operations.
    TMemoryDataSet &StructDataSet() const { return *m_struct; }

private:
    std::unique_ptr<Ui::TfrmDataSetStruct> ui;
    std::unique_ptr<TMemoryDataSet> m_struct;
};

// Shows the field structure of dataSet modally.
void ShowDataSetStruct(TDataSet &dataSet, QWidget *parent = nullptr);

} // namespace tarn
