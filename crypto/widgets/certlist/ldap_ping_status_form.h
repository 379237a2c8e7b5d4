#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TLdapPingStatusForm;
}

namespace tarn {

class TLDAPDictionary;

// Tells that a network directory did not answer and asks whether to go on: "Да" accepts, "Нет"
// (default and Esc) rejects. Owned by its caller; GUI thread only.
class TLdapPingStatusForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLdapPingStatusForm)

public:
    // Throws Exception when the directory was never pinged.
    explicit TLdapPingStatusForm(const TLDAPDictionary &directory, QWidget *parent = nullptr);
    ~TLdapPingStatusForm() override;

    static QString MessageText();

private:
    std::unique_ptr<Ui::TLdapPingStatusForm> ui;
};

// The window's modal result for the directory (QDialog::Accepted when "Да").
int ShowLdapPingStatus(const TLDAPDictionary &directory);

} // namespace tarn
