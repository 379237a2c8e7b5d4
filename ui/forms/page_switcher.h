#pragma once

namespace tarn {

// A window whose controls lie on pages: the syntax checker brings the page of a picked result
// to the front through it. GUI thread.
class IPageSwitcher
{
public:
    virtual ~IPageSwitcher() = default;
    virtual void ShowPage(int pageIndex) = 0;
};

} // namespace tarn
