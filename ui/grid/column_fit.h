#pragma once

class QAbstractItemView;
class QFont;
class QHeaderView;
class QString;

namespace tarn {

// Widths that show a grid's texts whole, measured with the view's own style: a column sized by
// them is never cut where the user has not narrowed it. GUI thread.

// The width of a section of header that shows caption whole, with room for the sort mark that
// a click on the header puts beside it.
int HeaderCaptionWidth(const QHeaderView &header, const QString &caption);

// The width of a cell of view's model column that shows whole the widest display text among
// the first sampleRows rows (a sample, so that a long list is not walked), drawn in font; 0
// when those rows hold no text.
int SampleTextWidth(const QAbstractItemView &view, int column, const QFont &font,
                    int sampleRows);

} // namespace tarn
