#pragma once

#include <foundation/services/hook_table.h>

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tarn {

// Hooks: the crypto manager, below the shell, opens the settings dialog with only its crypto
// page; true when the user confirmed it. The shell sets it at start-up; unset, EditInDialog
// refuses with EInfoException naming what is missing.
struct TCryptoParamsHooks
{
    std::function<bool()> EditCryptoParams;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"EditCryptoParams", &TCryptoParamsHooks::EditCryptoParams}};
    }
};
static_assert(ListsEveryHook<TCryptoParamsHooks>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TCryptoParamsHooks &CryptoParamsHooks();

// What the crypto manager runs with: the settings it reads (the second library's key folders
// and programs, the depository's key usage), the modes an opening of the sessions decides
// (which library, the GOST 2001 period, how revocation lists are updated) and the system
// parameter of attached signatures. Shared by the manager's parts; the manager's lock guards it.
class TCryptoParams final
{
public:
    // Takes the settings again (crypto_init, crypto_done, the key folders, QVTExtKeyUsage).
    void Read();
    // The settings dialog's crypto page (a hook of the shell); false when the shell has none
    // or the user cancelled.
    static bool EditInDialog();
    // EditInDialog, then the settings again.
    bool Edit();

    bool ValidataMode() const { return m_validataMode; }
    void SetValidataMode(bool value) { m_validataMode = value; }
    bool Gost2001Mode() const { return m_gost2001Mode; }
    void SetGost2001Mode(bool value) { m_gost2001Mode = value; }
    int CrlUpdateMode() const { return m_crlUpdateMode; }
    void SetCrlUpdateMode(int value) { m_crlUpdateMode = value; }
    const QString &DepositoryEKUList() const { return m_depositoryEKUList; }
    void SetDepositoryEKUList(const QString &value) { m_depositoryEKUList = value; }
    const QString &InitProgram() const { return m_initProgram; }
    const QString &DoneProgram() const { return m_doneProgram; }
    const QString &SecretKeyDir() const { return m_secretKeyDir; }
    const QString &OpenKeyDir() const { return m_openKeyDir; }
    void SetKeyDirs(const QString &secretKeyDir, const QString &openKeyDir);

    // Sessions through the crypto server (settings UseCryptoServQVT and QVT).
    static bool UseCryptoServer();
    // The system parameter ATTACHED_SIGNS, read once; one that does not read as a date is put
    // back to its default.
    QDate AttachedSignsDate() const;
    bool UseAttachedSigns() const;
    // What separates the keys of a list in the library's mode.
    QString KeyListDelimiter() const;

private:
    bool m_validataMode = false;
    bool m_gost2001Mode = false;
    int m_crlUpdateMode = 0;
    QString m_depositoryEKUList;
    QString m_initProgram;
    QString m_doneProgram;
    QString m_secretKeyDir;
    QString m_openKeyDir;
    mutable std::optional<QDate> m_attachedSignsDate;
};

} // namespace tarn
