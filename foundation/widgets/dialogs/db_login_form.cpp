/*
 * Asks for a user name and password in a modal dialog and hands the entries back as a
 * TLoginAnswer, or nullopt on cancel. The constructor fills the fields from the initial answer and
 * wires the signals, Execute runs the dialog and reads the widgets afterwards, and an event filter
 * on both edits steers the Enter key. RegisterLoginDialog installs the whole sequence as the login
 * prompt, so connection code reaches it through a callback.
 */
#include "db_login_form.h"

#include "ui_db_login_form.h"

#include <foundation/connection/login.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/ui_support/button_glyph.h>

#include <QKeyEvent>
#include <QStyle>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Shared by the constructor and FormShow, whose comparison works only while both use the same
// text.
static QString dbLoginCaptionPrefix()
{
    return u"Подключение к БД"_s;
}

TDBLoginForm::TDBLoginForm(const QString &databaseName, const TLoginAnswer &initial,
                           QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TDBLoginForm>())
    , m_databaseName(databaseName)
{
    ui->setupUi(this);
    // No close button in the title: the dialog ends with OK or Cancel (Escape).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(dbLoginCaptionPrefix() + u' ' + databaseName);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->imgLogin->setPixmap(
        style()->standardIcon(QStyle::SP_DriveNetIcon, nullptr, this).pixmap(iconSize));

    ui->UserNameEdit->setText(initial.UserName);
    ui->PasswordEdit->setText(initial.Password);
    ui->cbSaveUN->setChecked(initial.RememberName);
    (initial.UserName.isEmpty() ? ui->UserNameEdit : ui->PasswordEdit)->setFocus();

    ui->UserNameEdit->installEventFilter(this);
    ui->PasswordEdit->installEventFilter(this);
    connect(ui->UserNameEdit, &QLineEdit::textChanged, this, &TDBLoginForm::UserNameEditChange);
    connect(ui->OkBtn, &QPushButton::clicked, this, &TDBLoginForm::OkBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TDBLoginForm::reject);
    // The initial setText ran before the connection was made, so the OK button's state is set here
    // once by hand.
    UserNameEditChange();
}

// Defined here because unique_ptr needs the complete Ui::TDBLoginForm to delete it, and the header
// only declares that class.
TDBLoginForm::~TDBLoginForm() = default;

std::optional<TLoginAnswer> TDBLoginForm::Execute()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return TLoginAnswer{ui->UserNameEdit->text(), ui->PasswordEdit->text(),
                        ui->cbSaveUN->isChecked()};
}

void TDBLoginForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and need no new set-up.
    if (!event->spontaneous())
        FormShow();
}

void TDBLoginForm::FormShow()
{
    // A blank database name leaves only the prefix after trimming: a name of two spaces gives the
    // prefix plus three spaces, which trims to a match.
    if (windowTitle().trimmed() == dbLoginCaptionPrefix())
        setWindowTitle(ApplicationTitle());
    LoadButtonGlyph(ui->OkBtn, u"OKBTN"_s);
    LoadButtonGlyph(ui->CancelBtn, u"CANCELBTN"_s);
}

// The user name is required: without one there is nothing to log in with.
void TDBLoginForm::UserNameEditChange()
{
    ui->OkBtn->setEnabled(!ui->UserNameEdit->text().trimmed().isEmpty());
}

void TDBLoginForm::OkBtnClick()
{
    if (ui->OkBtn->isEnabled())
        accept();
}

bool TDBLoginForm::eventFilter(QObject *watched, QEvent *event)
{
    // OK is the default button only while the password has the focus: Enter there confirms,
    // while Enter in the name field only moves on to the password.
    if (event->type() == QEvent::FocusIn) {
        ui->OkBtn->setDefault(watched == ui->PasswordEdit);
    } else if (event->type() == QEvent::KeyPress && watched == ui->UserNameEdit) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Moves along the tab order, so the password edit has to follow the name edit there.
            // Returning true consumes the key, so the dialog does not handle Enter as well.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<TLoginAnswer> ShowDBLoginDialog(const QString &databaseName,
                                              const TLoginAnswer &initial)
{
    TDBLoginForm form(databaseName, initial);
    return form.Execute();
}

void RegisterLoginDialog()
{
    // The password always starts empty; a non-empty proposed name puts the focus straight on it.
    SetLoginPrompt([](const QString &databaseName, const QString &proposedName, bool rememberName) {
        return ShowDBLoginDialog(databaseName, TLoginAnswer{proposedName, QString(), rememberName});
    });
}

} // namespace tarn
