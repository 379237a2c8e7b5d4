#pragma once

#include <QString>
#include <QWidget>

namespace tarn {

// What a page of the settings dialog may ask of the dialog that holds it.
class ISettingsHost
{
public:
    virtual ~ISettingsHost() = default;
    // The participant's own code as it stands now on the page "Общие" (not yet saved).
    virtual QString OwnCode() const = 0;
    // Saves every page in the dialog's order; with ask, first asks "Сохранить параметры ?" and
    // answers false on "no".
    virtual bool SaveAll(bool ask) = 0;
    // Closes the dialog after a page saved and started something itself: the dialog's result is
    // then not OK, so nothing that follows an OK runs.
    virtual void CloseSaved() = 0;
};

// One tab page of the settings dialog. The dialog makes every page, loads them in its loading
// order and saves them in its saving order; a page reads and writes only its own settings.
//
// "Connected" means the calling thread's database connection is open. Without it a page that
// needs the database loads nothing and calls ShowNeedsConnection. Database and settings-store
// failures pass to the caller: a failed save stops the dialog's saving at that page.
// Owned by the dialog's tab widget; GUI thread.
class TPropsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPropsPage)

public:
    TPropsPage(ISettingsHost &host, QString caption, QWidget *parent = nullptr);
    ~TPropsPage() override;

    // The tab's caption.
    const QString &Caption() const { return m_caption; }

    // Fills the controls from the stored settings.
    virtual void LoadPage(bool connected) = 0;
    // Stores what the controls hold.
    virtual void SavePage(bool connected) = 0;
    // What the page saves only after every page has been saved; nothing here.
    virtual void SaveLast(bool connected);
    // Whether the dialog may close with OK; otherwise the page has shown why and put the focus
    // on the control to mend (the dialog then brings the page to the front). True here.
    virtual bool CanClose();
    // Enables or disables the page's controls (a page outside the set the dialog was opened
    // for stays visible with its controls disabled); a page that showed it needs a connection
    // stays disabled. A page that disabled controls itself overrides this to keep them so when
    // enabled.
    virtual void SetPageUsable(bool usable);

protected:
    ISettingsHost &Host() const { return m_host; }
    // Disables every control of the page and shows "Для настройки данных параметров необходимо
    // подключение к базе данных" on it.
    void ShowNeedsConnection();

private:
    ISettingsHost &m_host;
    QString m_caption;
    bool m_needsConnection = false;
};

// The page without a database connection says why it is empty.
inline constexpr char16_t kNeedsConnectionText[] =
    u"Для настройки данных параметров необходимо подключение к базе данных";

} // namespace tarn
