/*
 * Runs one schema update from a shared library, going through path check, load, lookup of the
 * entry point, call and unload. The state records how far it got, so a caller can tell a missing
 * file from a library that would not load or lacks the function.
 */
#include "schema_update_library.h"

#include <foundation/log/tarn_log.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TSchemaUpdateLibrary::TSchemaUpdateLibrary(QString path)
    : m_path(std::move(path))
{}

bool TSchemaUpdateLibrary::UpdateVersion(int newVersion, int currentVersion,
                                         const QString &connectionName)
{
    using TUpdateVersion = bool (*)(int, int, const char *);
    // A bare or relative name would let the loader search its paths (and the current folder):
    // only the file in the program folder may change the schema.
    if (QDir::isRelativePath(m_path)) {
        m_state = TState::Failed;
        m_error = u"Библиотека обновления должна задаваться полным путём: %1"_s.arg(m_path);
        WriteLog(m_error);
        return false;
    }
    if (!QFileInfo(m_path).isFile()) {
        m_state = TState::NotFound;
        m_error = u"Не найден файл %1"_s.arg(m_path);
        return false;
    }
    QLibrary library(m_path);
    if (!library.load()) {
        m_state = TState::Failed;
        m_error = library.errorString();
        WriteLog(m_error);
        return false;
    }
    m_state = TState::Loaded;
    const auto entry = reinterpret_cast<TUpdateVersion>(library.resolve("UpdateVersion"));
    if (!entry) {
        m_state = TState::Failed;
        // The message is taken before unloading, which could replace it.
        m_error = library.errorString();
        WriteLog(m_error);
        library.unload();
        return false;
    }
    m_state = TState::Resolved;
    // This array owns the bytes behind the pointer handed over, so it must live until the call
    // returns.
    const QByteArray connection = connectionName.toUtf8();
    const bool result = entry(newVersion, currentVersion, connection.constData());
    // Destroying a QLibrary does not unload it, so this has to be explicit. A false answer leaves
    // the state at Resolved, not Failed.
    library.unload();
    WriteLogFmt(u"Библиотека %1: UpdateVersion(%2, %3) = %4"_s, m_path, newVersion, currentVersion,
                result ? u"true"_s : u"false"_s);
    return result;
}

} // namespace tarn
