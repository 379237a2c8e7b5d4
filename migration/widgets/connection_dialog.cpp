/*
 * Builds the connection dialog in code and turns its fields back into connection parameters.
 * EditServerConnection fills the dialog from the caller's parameters, runs it modally and copies
 * the result back only after OK, so a cancelled dialog leaves them as they were.
 */
#include "connection_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// PostgreSQL's own port, shown when the file names none.
static constexpr int kDefaultPgPort = 5432;

// With operating-system login the user field starts empty whatever params.user holds, so unticking
// the box later shows a blank field.
TServerConnectionDialog::TServerConnectionDialog(const TPgConnectionParams &params,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_host(new QLineEdit(params.host, this))
    , m_port(new QSpinBox(this))
    , m_database(new QLineEdit(params.database, this))
    , m_osAuthentication(new QCheckBox(u"Вход от имени пользователя операционной системы"_s, this))
    , m_user(new QLineEdit(params.osAuthentication ? QString() : params.user, this))
{
    setObjectName(u"TServerConnectionDialog"_s);
    setWindowTitle(u"Подключение к серверу PostgreSQL"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    m_host->setObjectName(u"edHost"_s);
    m_host->setPlaceholderText(u"пусто: сервер на этом компьютере"_s);
    m_port->setObjectName(u"edPort"_s);
    m_port->setRange(1, 65535);
    // A missing port is shown as 5432 and Params() returns the spin box's value, so parameters
    // that came without a port leave with an explicit one.
    m_port->setValue(params.port.value_or(kDefaultPgPort));
    m_database->setObjectName(u"edDatabase"_s);
    m_osAuthentication->setObjectName(u"cbOsAuthentication"_s);
    m_osAuthentication->setChecked(params.osAuthentication);
    m_user->setObjectName(u"edUser"_s);
    // Set by hand because the box was ticked above, before toggled was connected; the lambda only
    // follows later changes.
    m_user->setEnabled(!params.osAuthentication);
    connect(m_osAuthentication, &QCheckBox::toggled, m_user,
            [this](bool checked) { m_user->setEnabled(!checked); });
    auto *note = new QLabel(u"Пароль будет запрошен при подключении и нигде не сохраняется."_s,
                            this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(u"Сервер:"_s, m_host);
    layout->addRow(u"Порт:"_s, m_port);
    layout->addRow(u"База данных:"_s, m_database);
    layout->addRow(m_osAuthentication);
    layout->addRow(u"Пользователь:"_s, m_user);
    layout->addRow(note);
    layout->addRow(buttons);
    setMinimumWidth(460);
}

// Host, database and user are trimmed, so a stray space from the clipboard does not become part of
// a name. The user is dropped under operating-system login even if text remains in the disabled
// field.
TPgConnectionParams TServerConnectionDialog::Params() const
{
    TPgConnectionParams params;
    params.host = m_host->text().trimmed();
    params.port = m_port->value();
    params.database = m_database->text().trimmed();
    params.osAuthentication = m_osAuthentication->isChecked();
    params.user = params.osAuthentication ? QString() : m_user->text().trimmed();
    return params;
}

bool EditServerConnection(QWidget *parent, TPgConnectionParams &params)
{
    TServerConnectionDialog dialog(params, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only on OK. The whole value is replaced, so a password the caller had in params is
    // gone too.
    params = dialog.Params();
    return true;
}

} // namespace tarn
