#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>

class QToolBar;

namespace tarn {

// The HTML preview's hook. A caller may lend a toolbar of its own, docked into the window
// while it is shown and given back afterwards; callers that lend none leave it out, and an
// installer that docks nothing may take the first four arguments only.
class THTMLPreviewHook
{
public:
    using TShow = std::function<void(const QString &xmlFile, const QString &xslFile, bool preview,
                                     const QString &footer, QToolBar *toolbar)>;

    THTMLPreviewHook() = default;
    THTMLPreviewHook(std::nullptr_t) {}
    template <class F>
    requires(!std::same_as<std::decay_t<F>, THTMLPreviewHook> &&
             std::is_invocable_v<F &, const QString &, const QString &, bool, const QString &,
                                 QToolBar *>) THTMLPreviewHook(F show)
        : m_show(std::move(show))
    {}
    template <class F>
    requires(!std::same_as<std::decay_t<F>, THTMLPreviewHook> &&
             !std::is_invocable_v<F &, const QString &, const QString &, bool, const QString &,
                                  QToolBar *> &&
             std::is_invocable_v<F &, const QString &, const QString &, bool, const QString &>)
        THTMLPreviewHook(F show)
        : m_show([show = std::move(show)](const QString &xmlFile, const QString &xslFile,
                                          bool preview, const QString &footer, QToolBar *) mutable {
            show(xmlFile, xslFile, preview, footer);
        })
    {}

    explicit operator bool() const { return bool(m_show); }
    void operator()(const QString &xmlFile, const QString &xslFile, bool preview,
                    const QString &footer, QToolBar *toolbar = nullptr) const
    {
        m_show(xmlFile, xslFile, preview, footer, toolbar);
    }

private:
    TShow m_show;
};

// Hooks: the XML print view and the transit file page, below the shell, show the shell's HTML
// preview window. The shell sets them at start-up; unset (tests, the migration wizard) the
// print view refuses with its message. GUI thread.
struct THTMLPreviewServices
{
    // The XML transformed by the style sheet in the modal preview window "Просмотр документа";
    // preview false prints it with footer as the page footer.
    THTMLPreviewHook ShowHTMLPreview;
    // The main window's dealer-report toolbar, lent to the view of a dealer's XML report;
    // null without a main window.
    std::function<QToolBar *()> DealerReportToolbar;

    static constexpr auto Hooks()
    {
        return std::tuple{
            THookMember{"ShowHTMLPreview", &THTMLPreviewServices::ShowHTMLPreview},
            THookMember{"DealerReportToolbar", &THTMLPreviewServices::DealerReportToolbar}};
    }
};
static_assert(ListsEveryHook<THTMLPreviewServices>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
THTMLPreviewServices &HTMLPreviewServices();

} // namespace tarn
