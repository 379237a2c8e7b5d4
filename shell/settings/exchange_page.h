#pragma once

#include "exchange_transports.h"
#include "props_page.h"

#include <memory>

class QLineEdit;

namespace Ui {
class TExchangeSettingsPage;
}

namespace tarn {

// The settings dialog's page "Ввод - вывод": which transport carries the documents (setting
// ExchangeMethod), the depository's addresses, the exchange folders, the web-service address
// and the exchange's log and file options. The transports read and write their own settings
// (the folders, the mail windows' fields); the page keeps only its own keys. Without a database
// connection the page loads nothing and saves nothing.
class TExchangeSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExchangeSettingsPage)

public:
    explicit TExchangeSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TExchangeSettingsPage() override;

    void LoadPage(bool connected) override;
    // Throws Exception "Не определен тип транспорта" when no transport is chosen.
    void CheckSave(bool connected) override;
    void SavePage(bool connected) override;
    void SetPageUsable(bool usable) override;

private:
    void LoadTransports();
    // The ExchangeMethod of the chosen transport; throws when none is chosen.
    QString ChosenTransportName() const;
    void SaveTransports();
    // Enables the group of the chosen transport only.
    void TransportClick();
    void btnOutlookParamsClick();
    void btnPop3SmtpParamsClick();
    void SelectFolder(QLineEdit *edit, const QString &caption);

    std::unique_ptr<Ui::TExchangeSettingsPage> ui;
    TExchangeTransports m_transports;
    bool m_loaded = false;
};

} // namespace tarn
