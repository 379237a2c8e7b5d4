/*
 * Gives the one-letter code of a requisites kind; a value other than Currency yields "R".
 */
#include "bank_prop_type.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString BankPropTypeCode(TBankPropType type)
{
    return type == TBankPropType::Currency ? u"C"_s : u"R"_s;
}

} // namespace tarn
