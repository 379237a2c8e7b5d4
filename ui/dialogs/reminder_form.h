#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmReminder;
}

namespace tarn {

// Asks the user to save the data being entered and how often to be asked again. The choice is
// the index of the interval list: 0 "Не напоминать", 1 to 3 every 10, 30 or 60 minutes, -1
// none. A small tool window over the dialog base's OK and cancel. Shown by TReminder; owned by
// its caller; GUI thread only.
class TfrmReminder final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmReminder)

public:
    explicit TfrmReminder(QWidget *parent = nullptr);
    ~TfrmReminder() override;

    // text breaks lines with CR LF, as the program's messages do.
    void SetMessage(const QString &text);
    int Choice() const;
    void SetChoice(int choice);

private:
    std::unique_ptr<Ui::TfrmReminder> ui;
};

} // namespace tarn
