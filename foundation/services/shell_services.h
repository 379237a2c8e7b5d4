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
// Hooks: the foundation, the document manager and the crypto manager, below the shell, reach
// its thread, windows and viewers at run time.
struct TShellServices
{
    // Stops and frees the unread-document counter thread when there is one.
    std::function<void()> StopUpdateDocReadThread;

    // The viewers the document manager opens documents in. Unset, a viewer refuses with an
    // EInfoException naming what is missing and changes no document.

    // Makes the document current, selects the first node of the main view's category tree
    // with the id and locates the document in the list there; nothing more without the node.
    std::function<void(int docId, int categoryNode)> ShowDocumentInMainView;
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
    // The report printed through the print dialog (landscape when the report says so).
    std::function<void(const QString &reportFile, const QString &title)> PrintReport;
    // The preview without frame, for embedding in the list's preview pane; the caller owns it.
    std::function<std::unique_ptr<QWidget>(const QString &reportFile, const QString &title,
                                           const QString &warning)>
        CreateReportPreview;
    // A picture file in the picture window.
    std::function<void(const QString &fileName)> ShowGraphicDocument;
    // The registry report window of a "RESTREP" document.
    std::function<void(int docId)> ShowReestrReport;
    // A received report package unpacked in folder, shown modally by its kind: 0 holdings
    // ("IS401"), 1 operations ("IS411"), 2 transfers of a trading session ("MS140").
    std::function<void(int docId, const QString &folder, int kind)> ShowReportView;
    // The trust managers' holdings ("IS4A1") unpacked in folder, shown modally.
    std::function<void(int docId, const QString &folder)> ShowReportViewIS4A1;
    // Hands the file to the desktop's application for its type, or with print to its printer;
    // false when nothing took it. Returns at once: the application works on its own.
    std::function<bool(const QString &fileName, bool print)> OpenWithDesktop;
    // Closes the view that holds the dealer-report toolbar while a dealer report is shown.
    std::function<void()> CloseDealerReportView;
    // The main window's dealer-report toolbar, lent to the view of a dealer's XML report;
    // null without a main window.
    std::function<QToolBar *()> DealerReportToolbar;
    // The settings dialog with only its crypto page; true when the user confirmed it. Unset,
    // the crypto manager answers false.
    std::function<bool()> EditCryptoParams;
    // The dialog "Импорт поручения из ЦЭД РТС" (the document manager's LoadFromRTS), modal.
    std::function<void()> ShowImportFromRTSDialog;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TShellServices &ShellServices();

// Whether the program was started by the automation bus; set by the program entry before any
// window or data module exists, read by the login.
bool StartedForAutomation();
void SetStartedForAutomation(bool value);

} // namespace tarn
