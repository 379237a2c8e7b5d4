#include "database_page.h"

#include "database_frame.h"

#include <foundation/services/message_service.h>

#include <QLineEdit>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDatabaseSettingsPage::TDatabaseSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"База данных"_s, parent)
{
    setObjectName(u"tsBD"_s);
    m_frame = new TframePropertyDB(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

TDatabaseSettingsPage::~TDatabaseSettingsPage() = default;

// The frame knows itself whether the database is connected.
void TDatabaseSettingsPage::LoadPage(bool)
{
    m_frame->Load();
}

void TDatabaseSettingsPage::SavePage(bool)
{
    m_frame->Save();
}

void TDatabaseSettingsPage::ApplySaved()
{
    m_frame->OfferRestart();
}

bool TDatabaseSettingsPage::CanClose()
{
    if (!m_frame->DatabaseFileMissing())
        return true;
    LogWarningMsg(u"Не найден файл базы данных.\rУкажите существующий файл"_s,
                  &m_frame->DatabaseFileEdit());
    return false;
}

// The database settings are usable whatever page set the dialog was opened for.
void TDatabaseSettingsPage::SetPageUsable(bool) {}

} // namespace tarn
