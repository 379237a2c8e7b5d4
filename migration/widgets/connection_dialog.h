#pragma once

#include <foundation/db/pg_connection_params.h>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace tarn {

// The wizard's connection dialog for sorvel.udl: the server (host or socket folder), its port,
// the database, whether the operating-system user logs in, and the login otherwise. It has no
// password field: the password is asked when the wizard connects and is never written.
class TServerConnectionDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit TServerConnectionDialog(const TPgConnectionParams &params, QWidget *parent = nullptr);

    // What the fields say, without a password.
    TPgConnectionParams Params() const;

private:
    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_database;
    QCheckBox *m_osAuthentication;
    QLineEdit *m_user;
};

// Shows the dialog over parent starting from params; on OK params takes what was entered (no
// password) and the answer is true.
bool EditServerConnection(QWidget *parent, TPgConnectionParams &params);

} // namespace tarn
