#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

class QPushButton;

namespace Ui {
class TFilterForm;
}

namespace tarn {

// The one-column filter dialog of the data grid: the user's expression for one column's field.
// Closes with Accepted, Rejected or mrAllFilters ("&Все фильтры...", the expression is kept and
// the all-filters dialog follows). Owned by its caller; GUI thread only.
class TFilterForm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFilterForm)

public:
    static constexpr int mrAllFilters = 3;

    explicit TFilterForm(QWidget *parent = nullptr);
    ~TFilterForm() override;

    // Titles the dialog "Фильтр по: " and the caption.
    void SetColumnCaption(const QString &caption);
    QString FilterText() const;
    void SetFilterText(const QString &text);

private:
    void btAllFiltersClick();

    std::unique_ptr<Ui::TFilterForm> ui;
    QPushButton *m_btAllFilters = nullptr; // owned by the bottom row
};

} // namespace tarn
