#include "exchange_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TExchangeSettingsPage::TExchangeSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Ввод - вывод"_s, parent)
{
    setObjectName(u"tsIO"_s);
}

TExchangeSettingsPage::~TExchangeSettingsPage() = default;

void TExchangeSettingsPage::LoadPage(bool) {}

void TExchangeSettingsPage::SavePage(bool) {}

} // namespace tarn
