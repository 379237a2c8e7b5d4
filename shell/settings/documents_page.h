#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Документы".
class TDocumentsSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDocumentsSettingsPage)

public:
    explicit TDocumentsSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TDocumentsSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
