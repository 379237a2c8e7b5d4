#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

class QPushButton;

namespace Ui {
class TLockListForm;
}

namespace tarn {

class TQVTQuery;

// The database locks of every workstation with their user, computer, time, what each guards
// (its kind's name: an edit, a send's claim of a document, sending and receiving, the
// background mode), its parameter (for an edit or a claim the document's number and type) and,
// on the server, whether its holder's program works now. "Снять блокировку" removes the chosen
// lock after a question; but a send's claim, a sending or receiving run's lock and the
// background mode's lock of a program that works now stay (the box says whose and why):
// removing them would let others into documents a run is sending. The session lock of a
// program that works now (this one's included) goes only after a question that names the
// program and what its removal may break, "no" its default. A plain edit lock and every lock
// of a program that is gone can be removed, and so can every lock of a user recorded as deleted
// (its state reads "пользователь удален"; its question says so). The file database knows no
// sessions: there every lock can be removed. "Обновить" reads the list again. Locks of a user or kind the database
// does not know are not listed. Owned by its caller; GUI thread, calling thread's data module.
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
    // Deletes the row, logs it with reason (empty: none) and reads the list again.
    void removeLock(const QString &lockId, const QString &reason);
    void btnRefreshClick();

    std::unique_ptr<Ui::TLockListForm> ui;
    std::unique_ptr<TQVTQuery> m_locks;
    QPushButton *m_btnRemoveLock = nullptr; // owned by the window
    QPushButton *m_btnRefresh = nullptr;    // owned by the window
};

// The lock list, modal.
void ShowLockList(QWidget *parent = nullptr);

} // namespace tarn
