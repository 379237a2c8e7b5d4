#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

class QButtonGroup;

namespace Ui {
class TChangePrintFormForm;
}

namespace tarn {

class TDocWithSomePRCollection;
struct TDocPrintFormVersionItem;

// "Настройка отображения печатных форм": for each order type with a choice, the version of its
// format and the print form that prints it. A click on a form changes the collection at once;
// the caller accepts or reverts the collection by how the window closed. The collection is not
// owned and must outlive the window. Owned by its caller; GUI thread.
class TChangePrintFormForm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TChangePrintFormForm)

public:
    explicit TChangePrintFormForm(QWidget *parent = nullptr);
    ~TChangePrintFormForm() override;

    // Lists the collection's order types.
    void SetCollection(TDocWithSomePRCollection &collection);

private:
    void cbDocTypeChange();
    void cbDocVersionChange();
    void rgPrintFormsClick(int index);
    // The version chosen in the window; null when none is.
    TDocPrintFormVersionItem *currentVersion() const;
    void clearForms();

    std::unique_ptr<Ui::TChangePrintFormForm> ui;
    QButtonGroup *m_forms = nullptr;                  // child
    TDocWithSomePRCollection *m_collection = nullptr; // not owned
};

} // namespace tarn
