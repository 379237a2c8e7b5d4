#pragma once

#include <platform/core/exceptions.h>

namespace tarn {

// A failure of the automatic export and import: the mode rejects the folder or document with
// its message.
class AutoIEException : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("AutoIEException"); }
};

} // namespace tarn
