#pragma once

#include <QtGlobal>

namespace tarn {

// Shows the hourglass for its lifetime and puts back whatever cursor was shown before, also when
// the work under it throws. Nests. GUI thread.
class TWaitCursor final
{
public:
    TWaitCursor();
    ~TWaitCursor();
    Q_DISABLE_COPY_MOVE(TWaitCursor)
};

} // namespace tarn
