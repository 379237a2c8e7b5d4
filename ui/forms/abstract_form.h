#pragma once

#include <QWidget>

namespace tarn {

// Base of the program's windows that are no dialogs (the MDI forms and other windows): once
// shown it runs FormAfterShow and lays its tab order out in reading order. Dialogs get the
// same from TfrmBaseDialog. Owned by its parent (or WA_DeleteOnClose); GUI thread.
class TAbstract_Form : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAbstract_Form)

public:
    explicit TAbstract_Form(QWidget *parent = nullptr);
    ~TAbstract_Form() override;

protected:
    // Runs after each showing of the form, once it is visible; empty here.
    virtual void FormAfterShow();

    void showEvent(QShowEvent *event) override;
};

} // namespace tarn
