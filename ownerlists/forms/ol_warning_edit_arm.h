#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;

namespace Ui {
class TdlgWarningEditArm;
} // namespace Ui

namespace tarn {

// " Предупреждение" before a client of an owner list is edited by hand: the changes stay in
// this list unless they are carried into the directory. Whether it is shown at all is one flag
// for the run, true at start, taken from the check box after each showing. GUI thread.
class TdlgWarningEditArm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TdlgWarningEditArm)

public:
    explicit TdlgWarningEditArm(QWidget *parent = nullptr);
    ~TdlgWarningEditArm() override;

    QCheckBox *CheckBox1() const;

    // Whether to go on with the hand edit: without a dialog while the flag is off, else
    // exactly when the user pressed "Продолжить".
    static bool Confirm(QWidget *parent);
    static bool ShowAgain();
    static void SetShowAgain(bool value);

private:
    std::unique_ptr<Ui::TdlgWarningEditArm> m_ui;
};

} // namespace tarn
