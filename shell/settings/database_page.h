#pragma once

#include "props_page.h"

namespace tarn {

class TframePropertyDB;

// The settings dialog's page "База данных": the database frame, always usable. The dialog
// closes with OK only when the chosen file database exists.
class TDatabaseSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDatabaseSettingsPage)

public:
    explicit TDatabaseSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TDatabaseSettingsPage() override;

    TframePropertyDB &Frame() const { return *m_frame; }

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    void ApplySaved() override;
    bool CanClose() override;
    void SetPageUsable(bool usable) override;

private:
    TframePropertyDB *m_frame = nullptr; // owned by the page
};

} // namespace tarn
