/*
 * Builds the one shared hook set on first call, unset until filled.
 */
#include "html_preview_services.h"

namespace tarn {

THTMLPreviewServices &HTMLPreviewServices()
{
    static THTMLPreviewServices services;
    return services;
}

} // namespace tarn
