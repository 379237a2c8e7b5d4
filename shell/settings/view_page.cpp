#include "view_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TViewSettingsPage::TViewSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Вид"_s, parent)
{
    setObjectName(u"tsView"_s);
}

TViewSettingsPage::~TViewSettingsPage() = default;

void TViewSettingsPage::LoadPage(bool) {}

void TViewSettingsPage::SavePage(bool) {}

} // namespace tarn
