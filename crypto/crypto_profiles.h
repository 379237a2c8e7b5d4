#pragma once

#include <QDateTime>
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

// What the file system says of the profile file: tarn-certmgr writes a new file and renames it
// over the old one, so a changed file shows another stamp.
struct TProfileFileStamp
{
    bool Exists = false;
    qint64 Size = -1;
    QDateTime Modified;
    QDateTime StatusChanged;

    static TProfileFileStamp Of(const QString &fileName);
    bool operator==(const TProfileFileStamp &) const = default;
};

// One reading (TCryptoProfiles or TValidataEKUs) of the profile file, read again once the file
// changed: a profile tarn-certmgr makes while the program runs is found at the next use.
template <class TReading> class TProfileFileReading
{
public:
    // The reading of fileName as the file stands now. The reference holds until the next call.
    const TReading &Get(const QString &fileName)
    {
        // Taken before the file is read: a change made during the reading is seen next time.
        const TProfileFileStamp stamp = TProfileFileStamp::Of(fileName);
        if (!m_reading || fileName != m_fileName || stamp != m_stamp) {
            m_reading.emplace(fileName);
            m_fileName = fileName;
            m_stamp = stamp;
        }
        return *m_reading;
    }
    void Reset() { m_reading.reset(); }

private:
    std::optional<TReading> m_reading;
    QString m_fileName;
    TProfileFileStamp m_stamp;
};

} // namespace tarn
