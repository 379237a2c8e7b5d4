#pragma once

#include "base_gauge.h"

#include <memory>

namespace Ui {
class TfrmGauge;
}

namespace tarn {

class TProgressAnimation;
class TabProgressBar;

// The program's progress window: a percentage bar, or an animation while the length of the
// work is unknown, over a word-wrapped text; its height follows the text. Always on top, with
// no buttons in its frame. While a run of background work is shown (SetCancellable) it is
// application-modal and offers "Отмена"; Escape means the same. Otherwise it cannot be closed
// by the user. Owned by ShowProgress/HideProgress; GUI thread only.
class TfrmGauge final : public TfrmBaseGauge
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmGauge)

public:
    explicit TfrmGauge(QWidget *parent = nullptr);
    ~TfrmGauge() override;

    // value above 100 counts as 100; below 0 plays animation -value (-1 on black, the others
    // on the button-face colour). An empty text shows "Идет обработка данных...".
    void SetProgress(int value, const QString &text) override;

    // Shows or hides "Отмена" and makes the window application-modal while it is shown.
    void SetCancellable(bool cancellable);
    bool CancelRequested() const { return m_cancelRequested; }

    TabProgressBar *Gauge() const;
    TProgressAnimation *Animation() const;
    QString Text() const;

Q_SIGNALS:
    // "Отмена" pressed (once per run).
    void Cancelled();

public Q_SLOTS:
    void reject() override;

private:
    void FormCreate();
    void btCancelClick();
    void fitHeight();

    std::unique_ptr<Ui::TfrmGauge> ui;
    bool m_cancelRequested = false;
};

} // namespace tarn
