/*
 * Maps the requisites kind to its one-letter code and holds the process's single hook table, built
 * on first use.
 */
#include "ownerlist_services.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString BankPropTypeCode(TBankPropType type)
{
    return type == TBankPropType::Currency ? u"C"_s : u"R"_s;
}

TOwnerListServices &OwnerListServices()
{
    static TOwnerListServices services;
    return services;
}

} // namespace tarn
