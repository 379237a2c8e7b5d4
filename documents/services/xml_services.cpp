/*
 * Supplies the single hook table, which lives until the program ends.
 */
#include "xml_services.h"

namespace tarn {

TXmlServices &XmlServices()
{
    static TXmlServices services;
    return services;
}

} // namespace tarn
