#include "documents_page.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocumentsSettingsPage::TDocumentsSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Документы"_s, parent)
{
    setObjectName(u"tsDocs"_s);
}

TDocumentsSettingsPage::~TDocumentsSettingsPage() = default;

void TDocumentsSettingsPage::LoadPage(bool) {}

void TDocumentsSettingsPage::SavePage(bool) {}

} // namespace tarn
