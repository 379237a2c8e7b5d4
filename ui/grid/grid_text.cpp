/*
 * Copies the grid as text in two passes. The first maps the visible grid columns to model columns
 * and gathers their captions; the second reads each model row through that map, which keeps cells
 * and captions in the same order.
 */
#include "grid_text.h"

#include "filtered_grid.h"

#include <foundation/widgets/data/dataset_model.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString GridToText(const TFiltereddxDBGrid &grid)
{
    const TDataSetModel *model = grid.DataModel();
    if (!model || !grid.DataSetActive())
        return {};
    QList<int> shown; // model columns, left to right
    QStringList captions;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const int logical = grid.ModelColumnOf(i);
        // A negative index means the grid column has no model column to read from.
        if (logical < 0 || !grid.Column(i).Visible)
            continue;
        shown.append(logical);
        captions.append(grid.Column(i).Caption);
    }
    QString text = captions.join(u' ') + u"\r\n"_s;
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row) {
        cells.clear();
        for (const int logical : shown)
            cells.append(model->index(row, logical).data().toString());
        text += cells.join(u' ') + u"\r\n"_s;
    }
    return text;
}

} // namespace tarn
