#include "auto_export_import_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TAutoExportImportSettingsPage::TAutoExportImportSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Авто экспорт/импорт"_s, parent)
{
    setObjectName(u"tsAutoImportExport"_s);
}

TAutoExportImportSettingsPage::~TAutoExportImportSettingsPage() = default;

void TAutoExportImportSettingsPage::LoadPage(bool) {}

void TAutoExportImportSettingsPage::SavePage(bool) {}

} // namespace tarn
