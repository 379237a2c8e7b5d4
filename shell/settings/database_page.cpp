#include "database_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDatabaseSettingsPage::TDatabaseSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"База данных"_s, parent)
{
    setObjectName(u"tsBD"_s);
}

TDatabaseSettingsPage::~TDatabaseSettingsPage() = default;

void TDatabaseSettingsPage::LoadPage(bool) {}

void TDatabaseSettingsPage::SavePage(bool) {}

} // namespace tarn
