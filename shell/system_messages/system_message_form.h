#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmSystemMessage;
}

namespace tarn {

class TDataSet;
class TFieldBinder;

// One system message of the list: its date, user, computer and text (line breaks restored),
// captioned by its kind. The prior and next buttons move the list's current row, wrapping
// around at either end when the user agrees. Owned by its caller; the list is not owned and
// must outlive the dialog. GUI thread.
class TfrmSystemMessage final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSystemMessage)

public:
    TfrmSystemMessage(TDataSet &messages, QWidget *parent = nullptr);
    ~TfrmSystemMessage() override;

    // description as the journal stores it, as the message is shown: the separator lines
    // dropped, every ":&" a line break (CR).
    static QString DisplayedDescription(const QString &stored);

private:
    void edDBDescriptionChange();
    void btnMoveClick(int step);

    std::unique_ptr<Ui::TfrmSystemMessage> ui;
    TDataSet &m_messages;             // not owned
    TFieldBinder *m_binder = nullptr; // owned by the dialog (parent)
};

} // namespace tarn
