/*
 * Gathers the crypto settings from the settings store and the date of attached signatures from a
 * system parameter. Read copies the settings into fields, and the getters return those copies, so
 * a changed setting takes effect only at the next Read; Edit calls it once the dialog is
 * confirmed. CryptoSetting gives empty text when there is no store, so callers cannot tell that
 * from an empty setting.
 */
#include "crypto_params.h"

#include "crypto_setting.h"

#include <foundation/dm/system_settings.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString CryptoSetting(const QString &name)
{
    const TTARNParamStore *settings = SettingsStore();
    return settings ? settings->GetStr(name) : QString();
}

void TCryptoParams::Read()
{
    m_initProgram = CryptoSetting(u"crypto_init"_s);
    m_doneProgram = CryptoSetting(u"crypto_done"_s);
    m_secretKeyDir = CryptoSetting(u"crypto_secretkeydir"_s);
    m_openKeyDir = CryptoSetting(u"crypto_openkeydir"_s);
    const QString ekus = CryptoSetting(u"QVTExtKeyUsage"_s);
    // An empty setting leaves the present list in place, including one that the session took over
    // from the wrapper.
    if (!ekus.isEmpty())
        m_depositoryEKUList = ekus;
}

TCryptoParamsHooks &CryptoParamsHooks()
{
    static TCryptoParamsHooks hooks;
    return hooks;
}

bool TCryptoParams::EditInDialog()
{
    const std::function<bool()> &edit = CryptoParamsHooks().EditCryptoParams;
    if (!edit)
        throw EInfoException(u"Параметры криптографии невозможно изменить: в программе не "
                             u"подключено окно настроек."_s);
    return edit();
}

bool TCryptoParams::Edit()
{
    if (!EditInDialog())
        return false;
    Read();
    return true;
}

void TCryptoParams::SetKeyDirs(const QString &secretKeyDir, const QString &openKeyDir)
{
    m_secretKeyDir = secretKeyDir;
    m_openKeyDir = openKeyDir;
}

bool TCryptoParams::UseCryptoServer()
{
    const TTARNParamStore *settings = SettingsStore();
    return settings && settings->GetBool(u"UseCryptoServQVT"_s) && settings->GetBool(u"QVT"_s);
}

QDate TCryptoParams::AttachedSignsDate() const
{
    if (!m_attachedSignsDate) {
        const QString fallback = u"26012004"_s;
        const QString description = u"Дата перехода на 'внутренние' подписи"_s;
        QDate date;
        try {
            date = QDate::fromString(
                GetControlVar(u"SYS"_s, u"ATTACHED_SIGNS"_s, description, fallback, true),
                u"ddMMyyyy"_s);
        } catch (const Exception &e) {
            WriteLog(e.Message());
        }
        // An exception and an unreadable value both arrive here with an invalid date. The default
        // "26012004", 26 January 2004, is then written back and used.
        if (!date.isValid()) {
            SetControlVar(u"SYS"_s, u"ATTACHED_SIGNS"_s, fallback, description);
            date = QDate::fromString(fallback, u"ddMMyyyy"_s);
        }
        m_attachedSignsDate = date;
    }
    return *m_attachedSignsDate;
}

bool TCryptoParams::UseAttachedSigns() const
{
    // The date itself already counts as attached.
    return QDate::currentDate() >= AttachedSignsDate();
}

QString TCryptoParams::KeyListDelimiter() const
{
    return m_validataMode ? u"\r\n"_s : u";"_s;
}

} // namespace tarn
