#pragma once

#include "custom_error_list.h"

namespace Ui {
class TfrmErrorList;
}

namespace tarn {

// The plain error window: one line of the list box lbErrorList per result; a click, Enter or
// Space picks the selected line.
class TfrmErrorList final : public TfrmCustomErrorList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmErrorList)

public:
    explicit TfrmErrorList(QWidget *parent = nullptr);
    ~TfrmErrorList() override;

    // The lines joined by line feeds.
    QString GetErrorsText() const override;
    int GetSelectedIndex() const override;
    void AddError(const QString &line) override;
    void ClearErrors() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmErrorList> ui;
};

} // namespace tarn
