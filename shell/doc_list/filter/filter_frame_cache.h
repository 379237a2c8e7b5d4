#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace tarn {

class TfrmFilterDoc;

// The filter frames of the run, one per category, each made on first use and kept with its
// choices until the cache is cleared; the cache owns them, windows only borrow them. GUI thread.
class TFilterFrameCache final
{
public:
    TFilterFrameCache();
    ~TFilterFrameCache();
    Q_DISABLE_COPY_MOVE(TFilterFrameCache)

    // The frame of the category for a window to place into its pane. Frames are examined in
    // the order they were made: a placed frame of the category is answered at once; every other
    // frame is taken out of its window. Then the category's frame is answered, or a new one is
    // made, initialised for the category (Init; database failures pass) with its pane hidden
    // and its filter off.
    TfrmFilterDoc *Get(int categoryId);
    // Frees every frame.
    void Clear();

private:
    std::vector<std::pair<int, std::unique_ptr<TfrmFilterDoc>>> m_frames;
};

// The program's cache (TFilterFrameCache::Get).
TfrmFilterDoc *GetFilterFrame(int categoryId);
// Frees the program's frames; at program end, while the application object still exists.
void FreeFilterFrames();

} // namespace tarn
