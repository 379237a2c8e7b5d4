/*
 * Builds a modal question about one network directory: a fixed text, a one-row list with the
 * directory's state and name, and two buttons. The constructor does all the work, and
 * ShowLdapPingStatus runs the window and hands back its modal result.
 */
#include "ldap_ping_status_form.h"

#include "ui_ldap_ping_status_form.h"

#include <crypto/ldap_dictionaries.h>

#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TLdapPingStatusForm::MessageText()
{
    // The adjacent literals join into one string before the prefix and suffix apply, so the whole
    // text is a single QString.
    return u"Не удалось установить соединение с сетевым справочником сертификатов. "
           "Автоматическое обновление Списка отозванных сертификатов (СОС) и сертификатов из "
           "этого справочника будет невозможно. \n\n"
           "Чтобы отключить доступ к сетевым справочникам сертификатов  и обновление СОС "
           "ответьте \"Нет\" и выполните следующие действия:\n\n"
           "выберите пункт меню \"Администрирование\" - \"Параметры\" и на закладке "
           "\"Криптозащита\" выберите  из списка \"Параметры обновления СОС\" значение "
           "\"Никогда не обновлять\"\n\n"
           "Продолжить инициализацию криптобиблиотеки?"_s;
}

TLdapPingStatusForm::TLdapPingStatusForm(const TLDAPDictionary &directory, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TLdapPingStatusForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(ApplicationTitle());
    ui->lbMessage->setText(MessageText());
    // The tree given as parent takes ownership of the row and shows it at once.
    auto *row = new QTreeWidgetItem(ui->grdLdaps);
    // The check mark alone tells the state ("Y" or "N" behind it).
    row->setCheckState(0, directory.IsAlive() ? Qt::Checked : Qt::Unchecked);
    row->setText(1, directory.name);
    // The availability cell is information, not a choice.
    row->setFlags(Qt::ItemIsEnabled);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts on the refusing button, so pressing the space bar straight away answers no.
    ui->btnCancel->setFocus();
}

TLdapPingStatusForm::~TLdapPingStatusForm() = default;

int ShowLdapPingStatus(const TLDAPDictionary &directory)
{
    TLdapPingStatusForm form(directory);
    // Closing the window without a button also ends in Rejected, so a caller needs to test for
    // Accepted only.
    return form.exec();
}

} // namespace tarn
