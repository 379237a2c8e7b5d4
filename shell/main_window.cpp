#include "main_window.h"

#include "ui_main_window.h"

namespace tarn {

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrmMain>())
{
    ui->setupUi(this);
    setCentralWidget(ui->mdiArea);
}

TfrmMain::~TfrmMain() = default;

} // namespace tarn
