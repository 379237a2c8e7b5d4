#pragma once

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace tarn {

// A list of code = name pairs read once from a directory and kept for the rest of the run.
// Codes are looked up without regard to case; entries are only ever added (a code added again
// keeps its first name). Safe to use from any thread at once: the GUI thread fills the
// program's caches while the exchange thread reads them.
class TNameCache final
{
public:
    TNameCache() = default;
    Q_DISABLE_COPY_MOVE(TNameCache)

    // The name of the code; nothing when the code is not cached.
    std::optional<QString> Find(const QString &code) const;
    void Add(const QString &code, const QString &name);
    int Count() const;

private:
    // A standard mutex rather than QMutex: race checkers (ThreadSanitizer, helgrind) see it.
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_names; // key: the code in upper case
};

// The program's caches of issuer short names (by person code) and issue type names (by issue
// type); made on first use, freed at exit.
TNameCache &IssuerNameCache();
TNameCache &IssueTypeNameCache();

} // namespace tarn
