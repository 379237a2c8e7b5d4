#pragma once

#include <directories/lists/custom_list.h>

#include <QMap>
#include <QString>

namespace tarn {

class TfrmDirectoryItemBase;

// The bases of a registrar instruction (rows of pg_based_info of one transit document
// version): kind of contract, its name (the row's own name, else the dictionary's), number and
// date, each row edited in TfrmBasedInfoEdit. The page owns the rows and writes them. GUI
// thread.
class TfrmBasedInfo final : public TfrmCustomList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBasedInfo)

public:
    explicit TfrmBasedInfo(QWidget *parent = nullptr);
    ~TfrmBasedInfo() override;

    // Also the editor class, the key "based_info_id" and the dictionary's names.
    void SetDataSet(TDataSet *dataSet) override;
    // Reads the names of the kinds of contract of the dictionary "BASE" anew.
    void LoadContractNames();
    // Code = display value of each kind.
    const QMap<QString, QString> &ContractNames() const { return m_contractNames; }
    // The dictionary family (empty: the ordinary one); read by the next LoadContractNames.
    QString DictName;

    // The name column's text of a visible row: the row's own name, else the dictionary's.
    QString gcContractCodeGetText(const TDataSet &dataSet, int row) const;

protected:
    void SetupItemForm(TfrmDirectoryItemBase &form) override;

private:
    QMap<QString, QString> m_contractNames;
};

} // namespace tarn
