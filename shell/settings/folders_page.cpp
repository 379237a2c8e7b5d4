#include "folders_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFoldersSettingsPage::TFoldersSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Папки"_s, parent)
{
    setObjectName(u"tsFolders"_s);
}

TFoldersSettingsPage::~TFoldersSettingsPage() = default;

void TFoldersSettingsPage::LoadPage(bool) {}

void TFoldersSettingsPage::SavePage(bool) {}

} // namespace tarn
