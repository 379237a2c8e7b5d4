#pragma once

#include <QString>

namespace tarn {

// A lookup code edit as the checks see it: a control whose code is looked up in a directory.
class ILookupCodeControl
{
public:
    virtual ~ILookupCodeControl() = default;
    // Looks code up in the directory now and shows its name; Found() tells the outcome.
    virtual void LookupCode(const QString &code) = 0;
    // The last lookup found the code; false for an empty code, one not in the directory, or a
    // lookup that could not run.
    virtual bool Found() const = 0;
};

} // namespace tarn
