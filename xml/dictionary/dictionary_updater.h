#pragma once

#include <foundation/log/log_file.h>

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace tarn {

class TLogViewerLines;
class TXMLDocHelper;
class TXMLNode;
struct TDictTablePlan;

// Applies one reference-dictionary update file to the dictionary tables it names: rows whose
// key is new are inserted, rows whose key exists are updated, the other rows of the centre are
// marked as no longer in use, and each dictionary remembers the release date it was brought to
// (s_update_dtl). Both layouts of the file are read (dictionary_layout.h). Table and column
// names of the file are checked against the dictionary allow-list (DictionaryTableNames) and
// the catalog before any statement is built, for every table before the first row is written,
// so an update naming any other table is refused whole; values are bound.
//
// Usage: SetLog, LoadFromFile, SetDistrCenter (and SetUpdateId), Prepare, Execute. Execute
// runs as one (nested) transaction on the calling thread's connection: a failure anywhere leaves
// every table as it was. GUI thread (it may ask about a stored date that lies in the future).
class TUpdater final
{
public:
    TUpdater();
    ~TUpdater();
    Q_DISABLE_COPY_MOVE(TUpdater)

    // Where progress lines go besides the program log; null for none. Not owned.
    void SetLog(TLogViewerLines *log) { m_log = log; }
    // Reads the header. A missing file throws EUpdaterError "Файл «…» не найден"; a file that
    // does not parse, or a malformed release date, throws EUpdaterError / EConvertError.
    void LoadFromFile(const QString &fileName);
    // Reads and checks the tables of the data_update part and asks the user's questions (a
    // stored release date in the future), choosing the tables to apply; reads only. Call it
    // before a transaction of the caller's opens; Execute calls it when it was not. Throws the
    // refusals (EUpdaterError).
    void Prepare();
    // Applies the tables Prepare chose, in one (nested) transaction; throws the refusals
    // (EUpdaterError), conversion and database errors after rolling back.
    void Execute();

    const QDateTime &ReleaseDate() const { return m_releaseDate; }
    int SchemaVersion() const { return m_schemaVersion; }
    const QString &Description() const { return m_description; }
    int UpdateId() const { return m_updateId; }
    void SetUpdateId(int id) { m_updateId = id; }
    const QString &DistrCenter() const { return m_distrCenter; }
    void SetDistrCenter(const QString &dc) { m_distrCenter = dc; }

    // index -2 appends, -1 replaces the last line (appends to an empty list), 0 or more replaces
    // that line. Every text also goes to the program log.
    void Log(const QString &text, int index = -2);
    template <class... A> void LogFmt(const QString &fmt, int index, const A &...args)
    {
        Log(LogFormat(fmt, args...), index);
    }

    // True when s_update_dtl holds no date for the dictionary or an older one than date; a
    // stored date later than now asks the user whether to update anyway.
    bool IsDictionaryOutdated(const QString &name, const QDateTime &date);
    // The depository ("QVT") may update every table; another centre only those that
    // distr_center_tables lists for it.
    bool CanUpdateTable(const QString &table);
    // The table (which must be an allowed dictionary) has the column.
    bool TableHasColumn(const QString &table, const QString &column);
    // Records ReleaseDate and UpdateId as the dictionary's last update.
    void MarkDictionaryDate(const QString &name);

private:
    std::vector<TDictTablePlan> ReadPlans(const TXMLNode &dataUpdate) const;
    bool ShouldApply(const TDictTablePlan &plan);
    void ApplyTable(const TDictTablePlan &plan);

    std::unique_ptr<TXMLDocHelper> m_document;
    QString m_fileName;
    QDateTime m_releaseDate;
    int m_updateId = 0;
    QString m_description;
    TLogViewerLines *m_log = nullptr; // not owned
    int m_schemaVersion = -1;
    QString m_distrCenter;
    std::vector<TDictTablePlan> m_plans; // chosen by Prepare
    bool m_prepared = false;
};

} // namespace tarn
