/*
 * Keeps the category filter frames made so far, handing out a stored one or building it on first
 * request; the two free functions work on one function-local cache, created when either is first
 * called.
 */
#include "filter_frame_cache.h"

#include "filter_doc.h"

namespace tarn {

TFilterFrameCache::TFilterFrameCache() = default;

TFilterFrameCache::~TFilterFrameCache() = default;

TfrmFilterDoc *TFilterFrameCache::Get(int categoryId)
{
    for (const auto &[id, frame] : m_frames) {
        if (frame->parentWidget() && id == categoryId)
            return frame.get();
        if (frame->parentWidget())
            frame->setParent(nullptr);
    }
    for (const auto &[id, frame] : m_frames) {
        if (id == categoryId)
            return frame.get();
    }
    auto frame = std::make_unique<TfrmFilterDoc>();
    // Init may throw: the frame is not stored yet, so a failure frees it and leaves the cache as
    // it was.
    frame->Init(categoryId);
    frame->SetPaneVisible(false);
    frame->SetFilterApplied(false);
    return m_frames.emplace_back(categoryId, std::move(frame)).second.get();
}

void TFilterFrameCache::Clear()
{
    m_frames.clear();
}

static TFilterFrameCache &programFilterFrames()
{
    static TFilterFrameCache cache;
    return cache;
}

TfrmFilterDoc *GetFilterFrame(int categoryId)
{
    return programFilterFrames().Get(categoryId);
}

void FreeFilterFrames()
{
    programFilterFrames().Clear();
}

} // namespace tarn
