#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TImportRTSF;
}

namespace tarn {

// "Импорт поручения из ЦЭД РТС": the connection file of the exchange's database (remembered in
// the setting "UDL_Path") and the trading day whose agreements become orders 16/2 and 16/3.
// "Импортировать" opens the exchange's database on a connection of its own for the run, imports
// (ImportAgreementsFromRTS, its account in the action log window) and closes; a missing path or
// a failed connection keeps the dialog open with its warning. Owned by its caller; GUI thread.
class TImportRTSF final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImportRTSF)

public:
    explicit TImportRTSF(QWidget *parent = nullptr);
    ~TImportRTSF() override;

    // The "Импортировать" button's work.
    void BitBtn1Click();
    void edPathExit();

private:
    std::unique_ptr<Ui::TImportRTSF> ui;
};

// Shows the dialog modally over the main window.
void ShowImportFromRTSDialog();

} // namespace tarn
