#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace Ui {
class TfrmExtDialog;
}

namespace tarn {

// A message box whose details (a text, a list of lines or an error list) unfold below the
// message. The message part grows with its text (and scrolls when the screen cannot hold it). Titled with the application's title. The buttons and icon come from message-box
// flags (MB_... of the message service); the result is the pressed button's answer: IDOK,
// IDCANCEL, IDYES, IDNO or TfrmExtDialog::mrRetry. The cancel button shows only while it is
// enabled; Escape answers as it then, otherwise as OK. Owned by its caller, lives for one message; GUI thread only.
class TfrmExtDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmExtDialog)

public:
    // The answer of the "Повтор" button (the other answers are the message service's IDs).
    static constexpr int mrRetry = 4;

    explicit TfrmExtDialog(QWidget *parent = nullptr);
    ~TfrmExtDialog() override;

    void SetMessage(const QString &text);
    // Icon by the icon bits, buttons by the type bits (flags & 15). Throws Exception
    // "...Неизвестное значение!" for a type the dialog has no buttons for (2, 3, 8 and above).
    void SetFlags(unsigned flags);
    void SetCancelEnabled(bool enabled);

    // The details pane: the memo, filled with details unless they are blank after trimming...
    void UseMemoDetails(const QString &details);
    // ...or the list, one item per line.
    void UseListDetails(const QStringList &lines);
    // ...or the caller's error-list form, embedded while the dialog is shown (unfolded, no
    // details button). Not owned: it goes back to its old parent when the dialog ends, and then
    // gets a close event, as if the dialog had closed it.
    void UseErrorListDetails(QWidget *errorList);
    void SetDetailsButtonVisible(bool visible);

    void SetDetailsVisible(bool visible);
    bool IsDetailsVisible() const;

    // Shows the dialog modally; returns its answer.
    int Execute();

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DetailsBtnClick();
    void fitMessage();
    void fitHeights();
    void embedErrorList();
    void releaseErrorList();

    std::unique_ptr<Ui::TfrmExtDialog> ui;
    int m_minTopHeight = 0;  // the message part's height in the layout
    int m_topHeight = 0;     // the message part, always shown: as high as its text needs
    int m_detailsHeight = 0; // the details part when unfolded, from the layout
    int m_okResult = 0;
    int m_cancelResult = 0;
    QPointer<QWidget> m_errorList; // not owned
    QPointer<QWidget> m_errorListParent;
    Qt::WindowFlags m_errorListFlags;
    bool m_errorListEmbedded = false;
};

// The extended message box with text details in the memo (unfolded at once with showDetails):
// what ShowExtDialog (foundation/services/message_service.h) shows on the GUI thread once
// RegisterFoundationWidgets has installed it.
int ExecExtDialog(const QString &text, const QString &details, unsigned flags, bool cancelEnabled,
                  bool showDetails);
// The box with lines as its details, folded.
int ShowExtDialogList(const QString &text, const QStringList &lines, unsigned flags,
                      bool cancelEnabled);
// A plain message box with the dialog's look: no details, the cancel button enabled.
int ShowExtDialogMemo(const QString &text, unsigned flags);
// The box with the caller's error-list form as its details (see UseErrorListDetails).
int ShowExtDialogErrors(const QString &text, QWidget *errorList, unsigned flags,
                        bool cancelEnabled);

} // namespace tarn
