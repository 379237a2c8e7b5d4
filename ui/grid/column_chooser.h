#pragma once

#include "filtered_grid.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class TfrmColumnChooser;
}

namespace tarn {

// "Настройка..." of the grid: the user ticks the columns to show. Edits a copy of the grid's
// columns; owned by its caller; GUI thread.
class TfrmColumnChooser final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmColumnChooser)

public:
    explicit TfrmColumnChooser(QWidget *parent = nullptr);
    ~TfrmColumnChooser() override;

    // Shows the columns, left to right, by caption, ticked when visible.
    void Setup(const std::vector<TGridColumn> &columns);
    // The columns with the visibility the user chose.
    std::vector<TGridColumn> Columns() const;
    // Setup, run modally, and on OK the result into columns; false when cancelled.
    bool Edit(std::vector<TGridColumn> &columns);

private:
    std::unique_ptr<Ui::TfrmColumnChooser> ui;
    std::vector<TGridColumn> m_columns;
};

} // namespace tarn
