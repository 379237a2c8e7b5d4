#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>

namespace tarn {

// What the schema check needs of the subsystems above the foundation. The program sets them at
// start-up (RegisterSchemaCheckHooks of the XML library); tests set their own. Unset members
// make the steps that need them do nothing (a dictionary update file named on the command line
// is then refused).
struct TSchemaCheckHooks
{
    // Applies a reference-dictionary update file for a distribution centre as one transaction,
    // writing progress to the action log window; throws on failure.
    std::function<void(const QString &fileName, const QString &distrCenter)> UpdateDictionaries;
    // The installation's own participant code is the depository's.
    std::function<bool()> IsOwnCodeDepository;
    // The depository's own participant code (originator of the transit documents to retype).
    std::function<QString()> DepositoryCode;
    // Adds to the database's order catalog the shipped rows it lacks (UpdateShippedCatalog of
    // the schema); throws on failure.
    std::function<void()> UpdateCatalog;
    // Compacts the file database after an update (the document store's maintenance: its own
    // refusals are said in boxes; a failure it throws is said by the caller); unset: the
    // caller says that compaction is not available here.
    std::function<void()> CompactDatabase;

    static constexpr auto Hooks()
    {
        using S = TSchemaCheckHooks;
        return std::tuple{THookMember{"UpdateDictionaries", &S::UpdateDictionaries},
                          THookMember{"IsOwnCodeDepository", &S::IsOwnCodeDepository},
                          THookMember{"DepositoryCode", &S::DepositoryCode},
                          THookMember{"UpdateCatalog", &S::UpdateCatalog},
                          THookMember{"CompactDatabase", &S::CompactDatabase}};
    }
};
static_assert(ListsEveryHook<TSchemaCheckHooks>());
// Replaces the hooks; GUI thread, before the login.
void SetSchemaCheckHooks(TSchemaCheckHooks hooks);
const TSchemaCheckHooks &SchemaCheckHooks();

// The schema version this program needs.
inline constexpr int kRequiredSchemaVersion = 86;

// The start-up check after the user was accepted: brings a database older than
// kRequiredSchemaVersion up to date through the outside update library (asking first), then
// runs the start-up jobs of the command line (dictionary update file, SQL script), the shipped
// catalog's missing rows, the dated order-format switch-overs and the data fix. False ends the
// login (the user was told why); exceptions of the dictionary update pass on after a warning.
// GUI thread, on the calling thread's data module.
bool CheckSchemaVersion();

class TTARNCommandLine;

// The check's state for one run, made by CheckSchemaVersion. Reads the command line (the
// program's, or the one given) and the database's version when made.
class TBaseSchemaUpdater final
{
public:
    TBaseSchemaUpdater();
    explicit TBaseSchemaUpdater(const TTARNCommandLine &line);
    Q_DISABLE_COPY_MOVE(TBaseSchemaUpdater)

    bool CheckAndUpdate();

    bool LastUpdate() const { return m_lastUpdate; }
    bool DepositoryUpdate() const { return m_depositoryUpdate; }
    const QString &DictUpdateFile() const { return m_dictUpdateFile; }
    const QString &DictDistrCenter() const { return m_dictDistrCenter; }
    const QString &ScriptFile() const { return m_scriptFile; }
    int SchemaVersion() const { return m_schemaVersion; }

    bool RunUpdateLibrary();
    bool RunDepositoryUpdateLibrary();
    void UpdateDictionariesFromFile();
    void RunScriptFile();
    void UpdateShippedCatalog();
    void SwitchOrderFormats();
    void FixDataAfterUpdate();

private:
    void ReadStartParams(const TTARNCommandLine &line);
    bool UpdateSchema();
    void OfferCompaction();

    bool m_lastUpdate = false;
    bool m_depositoryUpdate = false;
    QString m_dictUpdateFile;
    QString m_scriptFile;
    QString m_dictDistrCenter;
    int m_schemaVersion = 1;
};

} // namespace tarn
