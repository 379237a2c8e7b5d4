/*
 * Overloads of PrintTo that GoogleTest finds by argument-dependent lookup, which is why they stand
 * in the global namespace with the Qt types.
 */
#pragma once

// Lets GoogleTest print Qt values in failure messages instead of their bytes.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[' << value.join(QStringLiteral("\", \"")).prepend(u'"').append(u'"').toStdString() << ']';
}

// Hex with spaces keeps unprintable bytes readable: "ab" prints as QByteArray(61 62).
inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << "QByteArray(" << value.toHex(' ').toStdString() << ')';
}

inline void PrintTo(const QDateTime &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}

// The type name comes first because values of different types can have the same text, such as the
// number 5 and the string "5".
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << "QVariant(" << value.metaType().name() << ", " << value.toString().toStdString() << ')';
}
