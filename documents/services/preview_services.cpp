/*
 * Owns the one table of preview hooks, created when first asked for.
 */
#include "preview_services.h"

namespace tarn {

TPreviewPaneServices &PreviewPaneServices()
{
    static TPreviewPaneServices services;
    return services;
}

} // namespace tarn
