#pragma once

#include <platform/core/exceptions.h>

namespace tarn {

// A document that cannot be written from, or loaded through, its XML template: a missing
// template or statement, a value the template's value map does not know. Shown to the user as
// information; the message only.
class ELoadOrder : public EInfoException
{
public:
    using EInfoException::EInfoException;
    QString ClassName() const override;
};

} // namespace tarn
