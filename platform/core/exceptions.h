#pragma once

#include <QString>

#include <exception>
#include <source_location>


namespace tarn {

// Base of every failure the program raises. The message is the user-facing (Russian) text;
// technical detail goes to the log. The place of the throw is kept for the log.
class Exception : public std::exception
{
public:
    explicit Exception(QString message,
                       std::source_location where = std::source_location::current());

    const QString &Message() const { return m_message; }
    // Gives the exception another text before it is thrown on with `throw;`, which keeps its
    // class: a caller that adds what it was doing (the document, the step) does not turn an
    // expected failure into an internal error.
    void ReplaceMessage(QString message);
    const std::source_location &Where() const { return m_where; }
    // The class name as the program log writes it ("EConvertError").
    virtual QString ClassName() const;
    // A refusal the user can mend (a wrong password, a file or folder missing or not writable,
    // a setting that names nothing, a lock another user holds): the application's handler shows
    // it as a warning with its message alone. Otherwise a fault of the program, shown as an
    // internal error with the version block. Classed where the failure is raised.
    virtual bool IsRefusal() const { return false; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    std::source_location m_where;
};

// Ends the current operation silently: the application's handler shows nothing for it. Thrown
// after the user was already told why (or cancelled).
class EAbort : public Exception
{
public:
    explicit EAbort(std::source_location where = std::source_location::current());
    QString ClassName() const override;
};

// A text that does not convert to the wanted type (a number setting holding letters).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// A file that cannot be created, opened, read or written: the user's to mend (a folder, its
// rights, the disk).
class EFileError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }
};

// A settings file that cannot be written back.
class EIniFileException : public EFileError
{
public:
    using EFileError::EFileError;
    QString ClassName() const override;
};

// An archive that cannot be read, written or extracted.
class EZipError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// A dataset or database operation that failed (a missing field, a statement the server
// refused, a write-back that touched no row). The message carries the driver's text for the
// user; the statement is kept apart for the log. Bound values are never part of either, so a
// secret passed as a value cannot leak through this exception.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(QString message, QString statement = {},
                            std::source_location where = std::source_location::current());

    const QString &Statement() const { return m_statement; }
    // The driver's own code of the failure (the server's SQLSTATE, SQLite's result code);
    // empty when the failure did not come from a driver.
    const QString &NativeCode() const { return m_nativeCode; }
    void SetNativeCode(QString code) { m_nativeCode = std::move(code); }
    // The database could not be reached at all (no open connection, the driver lost it), as
    // opposed to a statement it refused.
    bool ConnectionLost() const { return m_connectionLost; }
    void SetConnectionLost(bool lost) { m_connectionLost = lost; }
    // What the driver said, for a message in words that leaves it out (shown under the box's
    // details); empty when the message itself holds it.
    const QString &Detail() const { return m_detail; }
    void SetDetail(QString detail) { m_detail = std::move(detail); }
    QString ClassName() const override;

private:
    QString m_statement;
    QString m_nativeCode;
    QString m_detail;
    bool m_connectionLost = false;
};

// An operation called with arguments its contract refuses (a program error, not user input).
class EArgumentError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// A dialect function has no form for the current database kind; the message is the function's
// name.
class EDBSupportException : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// An expected failure the user can act on: the application's handler shows it as information,
// not as an error. Subsystems derive their own informational exceptions from it.
class EInfoException : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// A database lock that could not be taken off the GUI thread, where nobody can be asked.
class ELockException : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }
};

// A refusal of the user's settings or input that has no class of its own (a setting that names
// no transport, a value out of its bounds); see Exception::IsRefusal.
class ERefusal : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }
};

// A failure of the background online exchange.
class EOnlineException : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

} // namespace tarn
