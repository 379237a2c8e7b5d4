/*
 * Runs a modal password dialog and returns the typed text as secret bytes. Execute shows the
 * window, done moves the text from the edit into m_password on acceptance, and Execute hands that
 * member on to its caller.
 */
#include "pse_password_dialog.h"

#include "ui_pse_password_dialog.h"

#include <foundation/services/message_service.h>
#include <foundation/widgets/ui_support/button_glyph.h>

#include <QApplication>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmPsePassword::TfrmPsePassword(const QString &store, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmPsePassword>())
{
    ui->setupUi(this);
    ui->lbStore->setText(
        u"Введите пароль персонального справочника сертификатов\n«%1»"_s.arg(store));
    LoadButtonGlyph(ui->btnOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btnCancel, u"CANCELBTN"_s);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
}

TfrmPsePassword::~TfrmPsePassword() = default;

std::optional<TSecretBytes> TfrmPsePassword::Execute()
{
    // A moved-from optional still counts as holding a value, so without this reset a second run
    // that is cancelled would return one.
    m_password.reset();
    exec();
    return std::move(m_password);
}

// Every way out (OK, Cancel, Esc, the caption button) passes here: the edit is emptied before
// the dialog is hidden.
void TfrmPsePassword::done(int result)
{
    QString typed = ui->edPassword->text();
    ui->edPassword->clear();
    if (result == QDialog::Accepted)
        m_password = TSecretBytes::TakeFrom(typed);
    // This runs on every path, because after a cancel the local copy still holds the typed text.
    WipeText(typed);
    QDialog::done(result);
}

std::optional<TSecretBytes> AskPsePasswordInDialog(const QString &store)
{
    // Widgets may be created only on the GUI thread, so the check comes before the form.
    if (!IsGuiThread())
        return std::nullopt;
    TfrmPsePassword form(store, QApplication::activeWindow());
    return form.Execute();
}

} // namespace tarn
