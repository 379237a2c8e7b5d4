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
// DICT_UPDATE with the progress in the memo that takes the grid's place. Each update's questions
// are asked here; its tables are written on a worker behind the progress window, whose cancel
// stops before the next update. After an application "Выполнить" and "Повторить" stay disabled
// until the user returns to the list; "Закрыть" is enabled at once. Owned by its caller
// (ShowApplyUpdateForm: by itself); GUI thread, calling thread's data module.
class TApplyUpdateForm final : public TAbstract_Form
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplyUpdateForm)

public:
    explicit TApplyUpdateForm(QWidget *parent = nullptr);
    ~TApplyUpdateForm() override;

    // Opens the list; throws the database errors.
    void OpenUpdates();

    TQVTQuery &Updates() const { return *m_qrUpdates; }
    // The text of the column "Выполнено" for an applied value.
    static QString AppliedText(const QString &applied);

    void btnApplyUpdateClick();
    void btnRepeatClick();
    void btnShowUpdateListClick();

Q_SIGNALS:
    // An application has run (the updates' tables may have changed, a failed one included).
    void UpdatesApplied();

private:
    void ApplyUpdates(bool all);
    void applyUnderLock(bool all);
    void applyRows(bool all);
    void setListButtonsEnabled(bool enabled);
    void offerCertificates();

    std::unique_ptr<Ui::TApplyUpdateForm> ui;
    std::unique_ptr<TQVTQuery> m_qrUpdates;
    std::unique_ptr<TMemoLines> m_logLines;
};

// The window over the received updates, application-modal; returns once it is shown, and the
// window frees itself when closed. refresh (when set) runs on the GUI thread each time the
// window has applied updates, not before, and once more when the closed window is gone.
void ShowApplyUpdateForm(std::function<void()> refresh = {});

} // namespace tarn
