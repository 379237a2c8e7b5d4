#pragma once

#include <ui/forms/abstract_form.h>

#include <functional>
#include <memory>

namespace Ui {
class TApplyUpdateForm;
}

namespace tarn {

class TQVTQuery;
class TMemoLines;

// "Обновление справочников": the received directory updates (s_update_log) newest first, and
// the application of the waiting ones, oldest first, or the repetition of one, under the lock
// DICT_UPDATE with the progress in the memo that takes the grid's place. After an application
// the buttons stay disabled until the user returns to the list. Owned by its caller; GUI
// thread, calling thread's data module.
class TApplyUpdateForm final : public TAbstract_Form
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplyUpdateForm)

public:
    explicit TApplyUpdateForm(QWidget *parent = nullptr);
    ~TApplyUpdateForm() override;

    // Opens the list; throws the database errors.
    void OpenUpdates();
    // Shows the window until it is closed.
    void ShowModal();

    TQVTQuery &Updates() const { return *m_qrUpdates; }
    // The text of the column "Выполнено" for an applied value.
    static QString AppliedText(const QString &applied);

    void btnApplyUpdateClick();
    void btnRepeatClick();
    void btnShowUpdateListClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ApplyUpdates(bool all);
    void applyUnderLock(bool all);
    void applyRows(bool all);
    void setListButtonsEnabled(bool enabled);
    void offerCertificates();

    std::unique_ptr<Ui::TApplyUpdateForm> ui;
    std::unique_ptr<TQVTQuery> m_qrUpdates;
    std::unique_ptr<TMemoLines> m_logLines;
    std::function<void()> m_closed; // ends ShowModal's loop
};

// The window over the received updates, modal; released when closed.
void ShowApplyUpdateForm();

} // namespace tarn
