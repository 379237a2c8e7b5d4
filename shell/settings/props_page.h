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
    // The status given to imported documents as the page "Документы" shows it; the page
    // "Общие" loads and saves it with the own code.
    virtual QString ImportState() const = 0;
    virtual void ShowImportState(const QString &state) = 0;
};

// One tab page of the settings dialog. The dialog makes every page, loads them in its loading
// order and saves them in its saving order; a page reads and writes only its own settings.
//
// Saving is whole: the dialog asks every page CanClose and CheckSave first, then every page's
// SavePage and SaveLast write inside one transaction of the calling thread's connection and
// into the settings store, which the dialog writes to its file once; only after the commit
// does each page's ApplySaved act on the running program. A failure anywhere leaves the
// database, the store and the file as they were.
//
// "Connected" means the calling thread's database connection is open. Without it a page that
// needs the database loads nothing and calls ShowNeedsConnection. Database and settings-store
// failures pass to the caller. Owned by the dialog's tab widget; GUI thread.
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
    // Refuses the saving before anything is written: throws when the controls hold what the
    // settings cannot take. Nothing here.
    virtual void CheckSave(bool connected);
    // Stores what the controls hold: rows on the calling thread's connection (inside the
    // dialog's transaction; nested transactions join it) and settings in the settings store.
    // Touches nothing else: what acts on the running program belongs in ApplySaved.
    virtual void SavePage(bool connected) = 0;
    // What the page saves only after every page has been saved; nothing here.
    virtual void SaveLast(bool connected);
    // After every page was saved, committed and written: what the new settings change in the
    // running program (a mode switched, a cache reloaded, a question about a restart).
    // Nothing here.
    virtual void ApplySaved();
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
