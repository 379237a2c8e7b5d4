#include "crypto_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TCryptoSettingsPage::TCryptoSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Криптозащита"_s, parent)
{
    setObjectName(u"tsCrypto"_s);
}

TCryptoSettingsPage::~TCryptoSettingsPage() = default;

void TCryptoSettingsPage::LoadPage(bool) {}

void TCryptoSettingsPage::SavePage(bool) {}

} // namespace tarn
