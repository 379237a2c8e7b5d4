/*
 * Copies seven settings into line edits and back, driven by one table that pairs each edit with
 * its key. InitData and SaveData walk the same table, so a field added there is both loaded and
 * stored. Passwords are decoded on the way in and encoded on the way out.
 */
#include "crypto_server_dialog.h"

#include "ui_crypto_server_dialog.h"

#include <foundation/connection/password.h>
#include <foundation/settings/param_store.h>

#include <QLineEdit>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An edit of the window and the setting it shows; passwords are kept scrambled.
struct TCryptoServerField
{
    // Must be the object name of a QLineEdit in the ui form: the edit is looked up by this text at
    // run time, and the result is used without a null check.
    const char16_t *edit;
    const char16_t *key;
    // True for values that pass through DecodePassword and EncodePassword; both directions read
    // this one flag, so they cannot disagree.
    bool scrambled;
};

// The size is written out, so a new row needs a larger number; a number too large would add rows
// with null names.
constexpr std::array<TCryptoServerField, 7> kCryptoServerFields{{
    {u"edOwnSubject", u"crsOwnSubject", false},
    {u"edQVTExtUsageOID", u"QVTExtKeyUsage", false},
    {u"edServerString", u"crsServerString", false},
    {u"edCrSrvPassword", u"crsCrSrvPassword", true},
    {u"edLDAPPath", u"crsLDAPPath", false},
    {u"edAddOwnSubject", u"crsAddOwnSubject", false},
    {u"edAddCrSrvPassword", u"crsAddCrSrvPassword", true},
}};

} // namespace

TfrmPropertyCryptoServDialog::TfrmPropertyCryptoServDialog(QWidget *parent)
    : TfrmBaseDialog(parent), ui(std::make_unique<Ui::TfrmPropertyCryptoServDialog>())
{
    ui->setupUi(pnBody());
    setObjectName(u"frmPropertyCryptoServDialog"_s);
    setWindowTitle(u"Настройки параметров соединения с криптосервером"_s);
    resize(600, 300);
    FormCreate();
}

TfrmPropertyCryptoServDialog::~TfrmPropertyCryptoServDialog() = default;

void TfrmPropertyCryptoServDialog::InitData()
{
    TfrmBaseDialog::InitData();
    const TTARNParamStore &settings = *SettingsStore();
    for (const TCryptoServerField &field : kCryptoServerFields) {
        const QString value = settings.GetStr(QString::fromUtf16(field.key));
        // The edits exist from setupUi on, which the constructor calls before FormCreate.
        findChild<QLineEdit *>(QString::fromUtf16(field.edit))
            ->setText(field.scrambled ? DecodePassword(value) : value);
    }
}

void TfrmPropertyCryptoServDialog::SaveData()
{
    TTARNParamStore &settings = *SettingsStore();
    for (const TCryptoServerField &field : kCryptoServerFields) {
        const QString value = findChild<QLineEdit *>(QString::fromUtf16(field.edit))->text();
        settings.SetStr(QString::fromUtf16(field.key),
                        field.scrambled ? EncodePassword(value) : value);
    }
}

bool ShowCryptoServerSettings(QWidget *parent)
{
    TfrmPropertyCryptoServDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarn
