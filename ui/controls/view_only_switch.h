#pragma once

namespace tarn {

// A list frame that can be switched to view-only: its add and delete commands off and hidden,
// its grid showing no selection. The directories' list frame implements it; switching a whole
// page read-only reaches such frames through it.
class IViewOnlySwitch
{
public:
    virtual ~IViewOnlySwitch() = default;
    virtual void SetViewOnly(bool value) = 0;
};

} // namespace tarn
