#pragma once

#include <foundation/db/server_liveness.h>

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

class QDate;

namespace tarn {

// An ordered list of name=value parameters, names matched without regard to case, each entry
// with a flag saying whether a file-backed store writes it back. Used as is as an in-memory bag
// of parameters that callers hand to each other, and as the base of the settings stores.
//
// Storing an empty value removes the entry, so an absent name and an empty value read the same.
// Booleans are "yes"/"no", integers decimal text, dates the program's short date "dd.MM.yyyy".
//
// Thread-safe: every accessor takes the store's lock, because the background exchange thread
// reads and writes settings while the GUI thread does. A read-then-write sequence of two calls
// is not atomic.
class TParamStore
{
public:
    TParamStore() = default;
    virtual ~TParamStore();
    Q_DISABLE_COPY_MOVE(TParamStore)

    // '' when absent.
    QString GetStr(const QString &name) const;
    // Throws EConvertError when the value is absent or not a 32-bit decimal integer.
    int GetInt(const QString &name) const;
    // True exactly when the value is "yes" in any letter case.
    bool GetBool(const QString &name) const;

    // Appends the entry when absent; an empty value removes it. The entry's save flag survives.
    void SetStr(const QString &name, const QString &value);
    void SetInt(const QString &name, int value);
    void SetBool(const QString &name, bool value);
    // An invalid date stores '' and so removes the entry.
    void SetDate(const QString &name, const QDate &value);

    struct TEntry
    {
        QString name;
        QString value;
        bool save = true; // written back by a file-backed store
    };

    // Every entry in list order with its save flag, and the whole list put back: what a caller
    // that changes many settings keeps to undo them all (TParamStoreRollback).
    QList<TEntry> Entries() const;
    void RestoreEntries(QList<TEntry> entries);

protected:

    // True when the list holds the name, even with an empty value (as read from a file).
    bool HasName(const QString &name) const;
    // Appends an entry as read from a file: unlike SetStr, an empty value stays an entry.
    void AppendEntry(const QString &name, const QString &value);
    // The entry's save flag; nullopt when the name is absent.
    std::optional<bool> SaveFlag(const QString &name) const;
    // Does nothing when the name is absent.
    void SetSaveFlag(const QString &name, bool save);
    // A copy of the entries in list order, taken under the lock, with the change count it shows.
    QList<TEntry> Snapshot(quint64 *changeCount) const;
    // Grows with every change of a value, an entry or a save flag.
    quint64 ChangeCount() const;

private:
    qsizetype IndexOfName(const QString &name) const; // the caller holds m_mutex
    void Changed() { ++m_changeCount; }               // the caller holds m_mutex

    mutable QMutex m_mutex;
    QList<TEntry> m_entries;
    quint64 m_changeCount = 0;
};

// A parameter store over one section of an INI file.
//
// Creation is two-phase, because a constructor cannot reach the overrides of GetIniFileName
// and SetDefaults: Create<T>(section) constructs the store and then reads the section and
// applies the defaults through the most-derived overrides. The constructors take a TCreateKey,
// which only Create can make, so no store exists unread. A derived store declares a public
// constructor (TCreateKey, QString section) that passes both on.
//
// Writing back erases the section in the file, then writes every entry marked to be saved.
// The owner calls WriteBack() where a failure must be seen (it throws); the destructor writes
// back only when WriteBack() has not been attempted since the last change, and cannot report a
// failure. Creation, WriteBack() and destruction belong to the owner's thread; the TParamStore
// accessors may be used from any thread.
class TINIParamStore : public TParamStore
{
public:
    class TCreateKey
    {
        friend class TINIParamStore;
        explicit TCreateKey() = default;
    };

    template <class T = TINIParamStore> static std::unique_ptr<T> Create(const QString &section)
    {
        static_assert(std::is_base_of_v<TINIParamStore, T>);
        auto store = std::make_unique<T>(TCreateKey(), section);
        static_cast<TINIParamStore &>(*store).ReadFromFile();
        return store;
    }

    TINIParamStore(TCreateKey, QString section);
    ~TINIParamStore() override;

    const QString &Section() const { return m_section; }
    // The file read at creation and written back; GetIniFileName() as it answered then.
    const QString &FileName() const { return m_fileName; }

    // True when the entry is written back. Throws EArgumentError "List index out of bounds"
    // when the name is absent.
    bool IsSaved(const QString &name) const;
    // Save true: the entry is written back; false: it lives only while the program runs.
    // Does nothing when the name is absent.
    void SetSaveToIni(const QString &name, bool save);

    // Rewrites the section from the entries marked to be saved. Throws EIniFileException.
    void WriteBack();

protected:
    // Fills in missing settings after reading; nothing here.
    virtual void SetDefaults();
    // The program file's path with the extension ".ini".
    virtual QString GetIniFileName() const;

private:
    void ReadFromFile();

    QString m_section;
    QString m_fileName;
    bool m_loaded = false;                 // read and defaulted completely
    std::optional<quint64> m_writeAttempt; // ChangeCount() at the last WriteBack()
};

// Undoes every change made to a file-backed store while it lives, unless Keep() is called: the
// settings dialog writes many pages and keeps either all of them or none. When the file was
// written through WriteBack() meanwhile, it is written again with the entries put back.
// For the store owner's thread.
class TParamStoreRollback final
{
public:
    explicit TParamStoreRollback(TINIParamStore &store);
    // Puts the entries back unless kept; a failure to write the file again goes to the log,
    // never out.
    ~TParamStoreRollback();
    Q_DISABLE_COPY_MOVE(TParamStoreRollback)

    // The store's WriteBack(); throws as it does.
    void WriteBack();
    // The changes stay.
    void Keep() { m_kept = true; }

private:
    TINIParamStore &m_store; // not owned
    QList<TParamStore::TEntry> m_entries;
    bool m_written = false;
    bool m_kept = false;
};

// The workstation's settings: section "Params" of the INI file beside the program, with the
// defaults every installation starts from.
class TTARNParamStore final : public TINIParamStore
{
public:
    TTARNParamStore(TCreateKey key, QString section);

    // The file database: setting DatabaseFile, or the program folder's DataQvt.db when the
    // setting is empty.
    QString DatabaseFile() const;
    // Seconds a server connection may take to open (setting ConnectTimeout, 1 to 600); an empty
    // value gives the default, 15, and so does one out of range or no number, which is written
    // to the program log.
    int ConnectTimeout() const;
    // How long a server connection waits on a server it cannot hear, in seconds: ConnectTimeout
    // and the settings KeepAlivesIdle (1 to 3,600), KeepAlivesInterval (1 to 600),
    // KeepAlivesCount (1 to 100, a count), TcpUserTimeout (1 to 3,600), ServerAnswerTimeout (1
    // to 300) and ServerStatementTimeout (5 to 3,600), each read as ConnectTimeout is, with the
    // default of TServerLiveness: nothing out of range ever reaches the driver or the server.
    TServerLiveness ServerLiveness() const;

protected:
    void SetDefaults() override;
};

// The process-wide settings store; nullptr before CreateSettingsStore() and after
// FreeSettingsStore(). The pointer stays valid until FreeSettingsStore() or
// ReplaceSettingsStore(), which the shell calls only after the background threads ended.
TTARNParamStore *SettingsStore();
// Creates the store over section "Params" when there is none; answers the current store.
TTARNParamStore *CreateSettingsStore();
// Writes the store back and frees it. A write failure is thrown (EIniFileException) after the
// store is freed; nothing happens when there is no store.
void FreeSettingsStore();
// Installs store (nullptr allowed) as the process-wide store and hands the previous one over
// without writing it back; for tests.
std::unique_ptr<TTARNParamStore> ReplaceSettingsStore(std::unique_ptr<TTARNParamStore> store);

} // namespace tarn
