#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class TfrmCustomErrorList;
}

namespace tarn {

// Base of the error windows of the syntax checker: a tool window "Список ошибок" that stays on
// top, with the link "Копировать" in its top strip, the descendant's list below it and the
// pop-up menu pmList. It keeps its rectangle in the layout file under its class name, and says
// which line the user picked (SelectError). Descendants put their controls on pnClient() from
// their own form and fill the list between BeginErrors and EndErrors.
//
// Made by the syntax checker, which frees it (or it frees itself when closed, see
// WA_DeleteOnClose); may be embedded in the extended message box for a while. GUI thread.
class TfrmCustomErrorList : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCustomErrorList)

public:
    explicit TfrmCustomErrorList(QWidget *parent = nullptr);
    ~TfrmCustomErrorList() override;

    const QString &ListCode() const { return m_listCode; }

    // All lines as one text, as copied to the clipboard.
    virtual QString GetErrorsText() const = 0;
    // The position of the picked line in the order the lines were added; -1 for none.
    virtual int GetSelectedIndex() const = 0;
    // Starts a filling for the list of listCode.
    virtual void BeginErrors(const QString &listCode);
    virtual void AddError(const QString &line) = 0;
    virtual void EndErrors();
    // Empties the list; nothing here.
    virtual void ClearErrors();

Q_SIGNALS:
    // The user picked the line at errorIndex (GetSelectedIndex).
    void SelectError(int errorIndex);
    // The window was closed (by the user or by the box it was embedded in).
    void Closed();

protected:
    QWidget *pnClient() const;
    QMenu *pmList() const { return m_pmList; }
    // Puts widget at the left of the top strip.
    void AddTopWidget(QWidget *widget);
    // SelectError for the selected line, when there is one.
    void SelectCurrent();
    // True for the keys that pick a line: Enter and Space.
    static bool IsPickKey(int key);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormHide();
    void miCopyClick();
    void lbCopyClick();
    // The section of the layout file: the class name without its namespace.
    QString layoutSection() const;

    std::unique_ptr<Ui::TfrmCustomErrorList> ui;
    QMenu *m_pmList = nullptr; // child
    QAction *m_miCopy = nullptr;
    QString m_listCode;
};

} // namespace tarn
