#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarn {

// The certificate library's settings file, which tarn-certmgr writes: its crypto profiles and
// the object identifiers it knows by name. Read-only here.

// The file: setting-free, in the user's configuration folder, as tarn-certmgr has it.
QString ValidataProfileFile();

struct TCryptoProfile
{
    QString BasePath; // with a trailing "/"
    QString ProfileName;
    int Number = 0;
};

// The profiles of the file as read once; a missing file or entry reads as none.
class TCryptoProfiles
{
public:
    explicit TCryptoProfiles(const QString &fileName = ValidataProfileFile());

    const QList<TCryptoProfile> &Items() const { return m_items; }
    // The library's current profile's number; -1 when unknown.
    int CurSel() const { return m_curSel; }
    // The profile named so (exactly); nothing when none is.
    std::optional<TCryptoProfile> Find(const QString &name) const;
    // As Find; a missing one throws EVCertError "Профиль «name» не найден".
    const TCryptoProfile &ByName(const QString &name) const;

private:
    QList<TCryptoProfile> m_items;
    int m_curSel = -1;
};

struct TValidataEKU
{
    QString OID;
    QString SN;
    QString LN;
};

// The object identifiers the library knows by name.
class TValidataEKUs
{
public:
    explicit TValidataEKUs(const QString &fileName = ValidataProfileFile());

    const QList<TValidataEKU> &Items() const { return m_items; }
    // The long name of the identifier equal to oid; nothing when none is.
    std::optional<QString> LongName(const QString &oid) const;

private:
    QList<TValidataEKU> m_items;
};

} // namespace tarn
