#pragma once

#include "rzq_block_height.h"

#include <QString>
#include <QVariant>

namespace tarn {

class TDataSet;

// What a body page of the RZQ bank's documents hands every frame it places: the document's
// distribution centre and transit version, whether it is read only, the page's header row and
// whom to tell when a frame opens or closes.
struct TRZQFramePlace
{
    QString DC;
    int TranzitDocId = 0;
    bool ReadOnly = false;
    TDataSet *Header = nullptr; // the page's header row; not owned
    TRZQHeightChanged HeightChanged;
};

// A frame a body page places: set up from the key its row has in the header, saved inside the
// page's transaction in the order the page placed it, asked whether the user changed it, and
// told when the document's distribution centre changes.
class IRZQBodyFrame
{
public:
    // Opens the frame on the document; key is the header column's value for a frame with a
    // row of its own, null otherwise.
    virtual void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) = 0;
    // Whether the frame writes a row of its own whose key a header column keeps. Frames whose
    // boxes are the header row's, or whose rows are stored under the header's key after it,
    // have none and are never asked to save here.
    virtual bool HasOwnRow() const = 0;
    // Writes the frame's row: its key, null when the row was deleted.
    virtual QVariant SaveRow() = 0;
    virtual bool IsModified() const = 0;
    virtual void SetDC(const QString &dc) = 0;

protected:
    IRZQBodyFrame() = default;
    ~IRZQBodyFrame() = default;
    IRZQBodyFrame(const IRZQBodyFrame &) = default;
    IRZQBodyFrame &operator=(const IRZQBodyFrame &) = default;
};

} // namespace tarn
