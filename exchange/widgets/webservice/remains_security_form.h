#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

class QPushButton;

namespace Ui {
class TfRemainsSecurity;
}

namespace tarn {

class TMemoryDataSet;
class TWSReceiver;

// "Остатки ценных бумаг": asks the depository's web service for the rests of securities on a
// depo account, optionally narrowed to a section and a security, shows them in a grid with the
// quick filter and exports them to a spreadsheet. The depositor's lookup follows the
// depository chosen: branches and entrustors for the depository, clients and investors for
// the own participant. Every lookup binds its codes. Modal; GUI thread.
class TfRemainsSecurity final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfRemainsSecurity)

public:
    // receiver: the web transport whose client asks; not owned, outlives the window.
    explicit TfRemainsSecurity(TWSReceiver &receiver, QWidget *parent = nullptr);
    ~TfRemainsSecurity() override;

    void btFindClick();
    void btClearClick();
    // Asks for a spreadsheet file and exports to it.
    void btGotoExcelClick();
    // The grid's rows under the window's caption into the spreadsheet file.
    void ExportTo(const QString &fileName) const;
    // The last answer's rows; null before a search succeeded.
    TMemoryDataSet *Result() const { return m_result.get(); }

    void done(int result) override;

protected:
    void FormCreate() override;

private:
    void depositoryChanged();
    void depositorChanged();
    void accountChanged();
    void showResult();

    std::unique_ptr<Ui::TfRemainsSecurity> ui;
    TWSReceiver &m_receiver;
    std::unique_ptr<TMemoryDataSet> m_result;
    QPushButton *m_btGotoExcel = nullptr; // owned by the dialog's bottom row
};

// Shows the window over the program's web receiver; refuses with a message when the program
// has none. Installed by the composition root as the main window's "Просмотр остатков".
void ShowRemainsSecurity();

} // namespace tarn
