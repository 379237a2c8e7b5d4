#include "general_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TGeneralSettingsPage::TGeneralSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Общие"_s, parent)
{
    setObjectName(u"tsConst"_s);
}

TGeneralSettingsPage::~TGeneralSettingsPage() = default;

void TGeneralSettingsPage::LoadPage(bool) {}

void TGeneralSettingsPage::SavePage(bool) {}

QString TGeneralSettingsPage::OwnCode() const
{
    return {};
}

} // namespace tarn
