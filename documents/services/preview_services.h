#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tarn {

// Hooks: the document manager and its widgets, below the shell, embed the shell's previews in
// the document list's quick view. The shell sets them at start-up; unset (tests, the migration
// wizard) the quick view stays empty. GUI thread.
struct TPreviewPaneServices
{
    // The HTML preview without frame or tool dock, for embedding; the caller owns it.
    std::function<std::unique_ptr<QWidget>(const QString &xmlFile, const QString &xslFile)>
        CreateHTMLPreviewPane;
    // The report preview without frame (platform/report's layout of our print forms and
    // received report files); the caller owns it.
    std::function<std::unique_ptr<QWidget>(const QString &reportFile, const QString &title,
                                           const QString &warning)>
        CreateReportPreview;

    static constexpr auto Hooks()
    {
        return std::tuple{
            THookMember{"CreateHTMLPreviewPane", &TPreviewPaneServices::CreateHTMLPreviewPane},
            THookMember{"CreateReportPreview", &TPreviewPaneServices::CreateReportPreview}};
    }
};
static_assert(ListsEveryHook<TPreviewPaneServices>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TPreviewPaneServices &PreviewPaneServices();

} // namespace tarn
