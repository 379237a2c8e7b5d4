#pragma once

class QLayout;

namespace tarn {

// Lines up rows that stand above or below a frame with the frame's own rows: the frame's side
// margins and horizontal spacing, and, when the frame lays its fields out in a grid, one column
// of labels as wide as the widest label of both, so that the edits start at one line. rows is a
// row of its own (its first item the label) or a grid whose first column holds the labels.
// Called again with another frame, the rows follow that one.
void AlignWithLabelColumn(QLayout *frameLayout, QLayout *rows);

} // namespace tarn
