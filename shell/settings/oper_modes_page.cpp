#include "oper_modes_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOperModesSettingsPage::TOperModesSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Режимы обмена"_s, parent)
{
    setObjectName(u"tsOperMode"_s);
}

TOperModesSettingsPage::~TOperModesSettingsPage() = default;

void TOperModesSettingsPage::LoadPage(bool) {}

void TOperModesSettingsPage::SavePage(bool) {}

} // namespace tarn
