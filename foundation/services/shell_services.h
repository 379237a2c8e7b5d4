#pragma once

#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

class QToolBar;
class QWidget;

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
                                     QToolBar *>)
    THTMLPreviewHook(F show)
        : m_show(std::move(show))
    {
    }
    template <class F>
        requires(!std::same_as<std::decay_t<F>, THTMLPreviewHook> &&
                 !std::is_invocable_v<F &, const QString &, const QString &, bool,
                                      const QString &, QToolBar *> &&
                 std::is_invocable_v<F &, const QString &, const QString &, bool, const QString &>)
    THTMLPreviewHook(F show)
        : m_show([show = std::move(show)](const QString &xmlFile, const QString &xslFile,
                                          bool preview, const QString &footer,
                                          QToolBar *) mutable {
            show(xmlFile, xslFile, preview, footer);
        })
    {
    }

    explicit operator bool() const { return bool(m_show); }
    void operator()(const QString &xmlFile, const QString &xslFile, bool preview,
                    const QString &footer, QToolBar *toolbar = nullptr) const
    {
        m_show(xmlFile, xslFile, preview, footer, toolbar);
    }

private:
    TShow m_show;
};

// What the foundation needs of the workstation shell. The shell sets the hooks at start-up;
// an unset hook means "no shell" (tests, the migration wizard): callers skip the hooks that only
// tidy up and refuse the ones the user asked for.
// Hooks: the foundation, the document widgets, the XML print view, the order pages and the
// crypto manager, below the shell, reach its thread, windows and viewers at run time. The
// document manager gets its windows as parts when it is made (TDocPresenter).
struct TShellServices
{
    // Stops and frees the unread-document counter thread when there is one.
    std::function<void()> StopUpdateDocReadThread;

    // The XML transformed by the style sheet in the modal preview window "Просмотр документа";
    // preview false prints it with footer as the page footer.
    THTMLPreviewHook ShowHTMLPreview;
    // The same view without frame or tool dock, for embedding; the caller owns it.
    std::function<std::unique_ptr<QWidget>(const QString &xmlFile, const QString &xslFile)>
        CreateHTMLPreviewPane;
    // Reports: our print forms and received report files, laid out by platform/report.
    // The report in the modal preview window; its export shows warning first.
    std::function<void(const QString &reportFile, const QString &title, const QString &warning)>
        PreviewReport;
    // The preview without frame, for embedding in the list's preview pane; the caller owns it.
    std::function<std::unique_ptr<QWidget>(const QString &reportFile, const QString &title,
                                           const QString &warning)>
        CreateReportPreview;
    // Hands the file to the desktop's application for its type, or with print to its printer;
    // false when nothing took it. Returns at once: the application works on its own.
    std::function<bool(const QString &fileName, bool print)> OpenWithDesktop;
    // The main window's dealer-report toolbar, lent to the view of a dealer's XML report;
    // null without a main window.
    std::function<QToolBar *()> DealerReportToolbar;
    // The settings dialog with only its crypto page; true when the user confirmed it. Unset,
    // the crypto manager answers false.
    std::function<bool()> EditCryptoParams;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TShellServices &ShellServices();

// Whether the program was started by the automation bus; set by the program entry before any
// window or data module exists, read by the login.
bool StartedForAutomation();
void SetStartedForAutomation(bool value);

} // namespace tarn
