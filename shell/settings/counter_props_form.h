#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmCounterProps;
}

namespace tarn {

// The composition of a document-number counter: period, prefix, current value and suffix. It
// only shows the fields: the caller sets the caption, fills them and reads them after OK.
// Owned by its caller; GUI thread.
class TfrmCounterProps final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCounterProps)

public:
    explicit TfrmCounterProps(QWidget *parent = nullptr);
    ~TfrmCounterProps() override;

    // period: 0 day, 1 month, 2 quarter, 3 year; any other shows as a day.
    void Fill(const QString &prefix, const QString &suffix, int currentValue, int period);
    QString Prefix() const;
    QString Suffix() const;
    // The current value as typed; the caller converts it.
    QString CurrentValueText() const;
    int Period() const;

private:
    std::unique_ptr<Ui::TfrmCounterProps> ui;
};

} // namespace tarn
