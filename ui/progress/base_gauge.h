#pragma once

#include <QDialog>

namespace tarn {

// Base of the program's progress windows: a window that shows how far a long operation got.
// Owned by whoever shows it; GUI thread only.
class TfrmBaseGauge : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBaseGauge)

public:
    explicit TfrmBaseGauge(QWidget *parent = nullptr);
    ~TfrmBaseGauge() override;

    // value: a percentage, or below 0 the number of an animation for work of unknown length.
    virtual void SetProgress(int value, const QString &text);
};

} // namespace tarn
