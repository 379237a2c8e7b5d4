#pragma once

#include "ol_client_frames.h"

#include <memory>

namespace Ui {
class TfrmO62SelectFromRegisteredList;
}

namespace tarn {

class TDBOrder62;
class TframeOlAllSecBalancesF;
class TfrmOlErrors;
class TfrmOlShareholderTable;

// "Зарегистрированный в ЖВТ список": the owner list the depository registered for the
// corporate action, with the errors it found per client; the client picked is copied into the
// open list's current shareholder (a DEL entry). Made invisible (check-only) it checks the
// list's DEL entries for the editor. Owned by its caller; GUI thread.
class TfrmO62SelectFromRegisteredList final : public TfrmO62BaseClientDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmO62SelectFromRegisteredList)

public:
    TfrmO62SelectFromRegisteredList(QWidget *parent, TDBOrder62 &model, bool checkOnly);
    ~TfrmO62SelectFromRegisteredList() override;

    TfrmOlShareholderTable *frmOlShareholderTable() const;
    TfrmOlErrors *frmOlErrors() const;
    TframeOlAllSecBalancesF *frameOlAllSecBalancesF1() const;
    // Whether the registered list has no client to pick.
    bool IsListEmpty() const;

    bool CheckData() override;

protected:
    void UpdateData() override;
    void FormShow() override;

private:
    void pageChanged(int index);
    void showErrorsOfPicked();
    void hideOperationColumn();
    // Moves the registered list onto the client picked in the table; false when none is.
    bool locatePicked();

    std::unique_ptr<Ui::TfrmO62SelectFromRegisteredList> m_ui;
    TDBOrder62 &m_model;
    TDBOrder62 *m_registered = nullptr; // the model's corporate action list; not owned
    bool m_checkOnly;
    bool m_pagesBound = false;
};

} // namespace tarn
