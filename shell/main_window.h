#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class TfrmMain;
}

namespace tarn {

// The workstation's MDI frame window. Owned by the program entry; GUI thread only.
class TfrmMain final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

private:
    std::unique_ptr<Ui::TfrmMain> ui;
};

} // namespace tarn
