#pragma once

#include <foundation/dm/record_snapshot.h>
#include <ui/forms/base_dialog.h>

#include <QString>

#include <memory>

namespace Ui {
class TformTabLine;
}

namespace tarn {

class TDataSet;
class TFieldBinder;

// The kinds of tab value lists: 0 account types, 1 section types, 2 depositors, 3 accounts,
// 4 sections, 5 depositories.
inline constexpr int kTabKindCount = 6;
// The tab_type of the kind ("AT", "ST", "DC", "AC", "SC", "DP"); throws EArgumentError for a
// kind outside 0 to 5.
QString TabKindCode(int tabType);
// The title of the kind's list and line dialogs.
QString TabKindTitle(int tabType);

// The one-field dialog of a tab value: the input of the kind (a lookup code edit or a plain
// edit) bound to tab_value of the caller's table's current row. OK requires a value (an account
// also a valid depo account) and posts the row; Cancel writes the row's former values back.
// Owned by its caller; GUI thread.
class TformTabLine final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TformTabLine)

public:
    // table: the caller's table of tab rows, on the row to edit; not owned.
    TformTabLine(TDataSet &table, int tabType, QWidget *parent = nullptr);
    ~TformTabLine() override;

    int TabType() const { return m_tabType; }
    // The input of the kind.
    QWidget *Input() const;

protected:
    void InitData() override;
    void UpdateData() override;
    void CheckBeforeSave(QString &errorText) override;
    bool CheckData() override;
    void SaveData() override;
    void CancelData() override;

private:
    std::unique_ptr<Ui::TformTabLine> ui;
    TDataSet &m_table;
    TFieldBinder *ds = nullptr; // child
    int m_tabType;
    TRecordSnapshot m_former;
};

// Edits the current row of table in the line dialog of the kind; true when it closed with OK.
bool ShowTabLine(TDataSet &table, int tabType, QWidget *parent = nullptr);

} // namespace tarn
