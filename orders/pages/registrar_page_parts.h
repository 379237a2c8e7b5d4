#pragma once

#include <QList>
#include <QString>

class QCheckBox;

namespace tarn {

class TDataSet;
class TfrmBaseOrderView;

// Check boxes that stand for "Y"/"N" columns of a page's body row and are not bound to it: the
// page shows them after its Open and writes them at its Save, and a click marks the page
// modified. A box is shown ticked only for "Y" (null and anything else unticked). Owned by
// its page; GUI thread.
class TYesNoBoxes
{
public:
    // page: the page whose Modified a click sets; it outlives the boxes' connections.
    void Add(TfrmBaseOrderView &page, QCheckBox *box, const QString &fieldName);
    void Show(const TDataSet &row) const;
    // Writes "Y" or "N" of every enabled box into its field when the text differs; the row must
    // be in edit state.
    void Write(TDataSet &row) const;

private:
    struct TBox
    {
        QCheckBox *Box;
        QString Field;
    };
    QList<TBox> m_boxes;
};

// "Y" or "N" of a ticked state.
QString YesNo(bool ticked);

} // namespace tarn
