#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

class QPushButton;

namespace Ui {
class TLockListForm;
}

namespace tarn {

class TQVTQuery;

// The database locks of every workstation with their user, computer, time, kind and parameter.
// "Снять блокировку" removes the chosen lock after a question, whoever holds it, this
// workstation's own session lock included; nothing checks whether its holder still runs.
// Locks of a user or kind the database does not know are not listed. Owned by its caller; GUI
// thread, calling thread's data module.
class TLockListForm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLockListForm)

public:
    // Reads the list; throws the database errors.
    explicit TLockListForm(QWidget *parent = nullptr);
    ~TLockListForm() override;

    // The listed locks; owned by the window.
    TQVTQuery &Locks() const { return *m_locks; }

protected:
    void InitData() override;

private:
    void openLocks();
    void btnRemoveLockClick();

    std::unique_ptr<Ui::TLockListForm> ui;
    std::unique_ptr<TQVTQuery> m_locks;
    QPushButton *m_btnRemoveLock = nullptr; // owned by the window
};

// The lock list, modal.
void ShowLockList(QWidget *parent = nullptr);

} // namespace tarn
