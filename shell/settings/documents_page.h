#pragma once

#include "doc_counters.h"
#include "props_page.h"

#include <memory>
#include <vector>

namespace Ui {
class TDocumentsSettingsPage;
}

namespace tarn {

class TDocWithSomePRCollection;

// The settings dialog's page "Документы": the handling of viewed reports (settings store), the
// status of imported documents and the checks of incoming documents (system parameters), the
// document-number counters and the active print form of each order type. The counters and the
// print-form choices are edited here and written only when the dialog saves; the print-form
// choices last of all (SaveLast).
class TDocumentsSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDocumentsSettingsPage)

public:
    explicit TDocumentsSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TDocumentsSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    void SaveLast(bool connected) override;
    // The counters the page changed are read again by the program's counter list.
    void ApplySaved() override;
    void SetPageUsable(bool usable) override;

    // The status imported documents are given (system parameter IMPORT_STATE), which the page
    // "Общие" loads and saves; shown with its name.
    QString ImportState() const;
    void ShowImportState(const QString &state);

private:
    void cbCheckSenderSignClick();
    void btnCounterPropsClick();
    void btnPrintFormsClick();

    std::unique_ptr<Ui::TDocumentsSettingsPage> ui;
    std::vector<TCounterProps> m_counters;
    // Made on the first use of the print-form button.
    std::unique_ptr<TDocWithSomePRCollection> m_printForms;
    bool m_connected = false;
};

} // namespace tarn
