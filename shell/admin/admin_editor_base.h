#pragma once

#include <QDialog>

class QLineEdit;

namespace tarn {

// Base of the user and group editors: the modified flag and the way they close. OK saves;
// any other way out of a modified editor (Cancel, Esc, the caption button) first asks
// whether to save it now: Yes saves, No closes without saving, Cancel keeps the editor open.
// A save that stops on a check keeps the editor open too. Database errors of a save leave the
// editor open and go on to the caller. Owned by its caller; GUI thread.
class TAdminEditorBase : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdminEditorBase)

public:
    explicit TAdminEditorBase(QWidget *parent = nullptr);
    ~TAdminEditorBase() override;

    bool IsModified() const { return m_modified; }
    // Runs the closing cycle; the editor closes only when it allows.
    void done(int result) override;

protected:
    // Any edit or move of the descendant.
    void SetModified() { m_modified = true; }
    // Checks and writes the data; false, after telling the user why, keeps the editor open.
    virtual bool SaveData() = 0;
    // Whether the edit's text fits the column of width characters; when not, the warning
    // names what (the field's name as the user reads it) and both lengths, and the edit keeps
    // the whole text for the user to shorten.
    static bool FitsColumn(QLineEdit *edit, const QString &what, int width);

private:
    bool m_modified = false;
};

} // namespace tarn
