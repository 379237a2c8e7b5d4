#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmSystemMessages;
}

namespace tarn {

class TQVTQuery;

// The system message journal between two dates (both today at first), newest first, all kinds
// or errors only; a row opens in TfrmSystemMessage. Looking at the list acknowledges every error
// message for the status bar's notice. Owned by its caller; GUI thread, main connection.
class TfrmSystemMessages final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSystemMessages)

public:
    explicit TfrmSystemMessages(QWidget *parent = nullptr);
    ~TfrmSystemMessages() override;

    // Reads the list anew for the chosen dates and kinds, keeping the current row when it is
    // still listed, and stores the last error message's id as seen. Throws the database errors.
    void Refresh();
    // The list (dsInsertMess); owned by the dialog.
    TQVTQuery &Messages() const { return *m_messages; }

protected:
    void InitData() override;

private:
    void setUpColumns();
    void btnOpenClick();

    std::unique_ptr<Ui::TfrmSystemMessages> ui;
    std::unique_ptr<TQVTQuery> m_messages;
};

// Shows the system message list modally.
void ShowSystemMessages(QWidget *parent = nullptr);

} // namespace tarn
