#pragma once

#include <foundation/log/log_file.h>
#include <platform/core/exceptions.h>

#include <QString>

namespace tarn {

// A dictionary update that cannot be applied: a missing file, or a file that names a table or
// column outside the dictionaries it may write. Carries the class name of the object that raised
// it, for the log.
class EUpdaterError : public Exception
{
public:
    EUpdaterError(QString message, QString sourceClass,
                  std::source_location where = std::source_location::current());
    const QString &SourceClass() const { return m_sourceClass; }
    QString ClassName() const override;

private:
    QString m_sourceClass;
};

// Formats the message (%1, %2, ... with args) and throws EUpdaterError.
template <class... A>
[[noreturn]] void RaiseUpdaterError(const QString &fmt, const QString &sourceClass,
                                    const A &...args)
{
    throw EUpdaterError(LogFormat(fmt, args...), sourceClass);
}

} // namespace tarn
