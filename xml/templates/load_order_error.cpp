/*
 * Gives the template-loading exception a class name of its own.
 */
#include "load_order_error.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString ELoadOrder::ClassName() const
{
    return u"ELoadOrder"_s;
}

} // namespace tarn
