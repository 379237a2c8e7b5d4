#pragma once

namespace tarn {

// The reference directories' windows as the main window's directory actions open them. They
// live in the directories library above the shell: the composition root hands them to the main
// window through the program entry (the directories' MakeDirectoryWindows); a test hands its
// own. GUI thread.
class IDirectoryWindows
{
public:
    virtual ~IDirectoryWindows() = default;
    // Opens the directory window of a directory type (TDirectoryType); returns when it closes.
    virtual void Show(int directoryType) = 0;
    // Whether that type has an editor or plug-in: its action is enabled only then.
    virtual bool Available(int directoryType) const = 0;
};

} // namespace tarn
