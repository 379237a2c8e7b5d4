#pragma once

#include <QtGlobal>

namespace tarn {

// A block of fields of a page (a frame) that the form rules of an order fill or empty as a
// whole: whether it holds anything, and the state the rules put it in.
class IDataBlock
{
public:
    virtual ~IDataBlock() = default;
    virtual bool IsBlockEmpty() const = 0;
    virtual void SetBlockState(quint8 state) = 0;
};

// A block that can fold its contents away: the syntax checker unfolds every such block around
// a control before showing it.
class IExpandableBlock
{
public:
    virtual ~IExpandableBlock() = default;
    virtual void ExpandBlock() = 0;
};

} // namespace tarn
