#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tarn {

// The namespace of the service's operations and result classes, as WstService.wsdl declares
// it; parameter and result elements are qualified in it.
inline constexpr char16_t kWstNamespace[] = u"http://wstiver.depo.local/";

// One parameter of a request, in the operation's order.
struct TSoapParam
{
    QString Name;
    QString Value;
};

// A SOAP 1.1 document/literal request in UTF-8: Envelope/Body/<operation> in kWstNamespace
// with one child per parameter, values as text (escaped by libxml2).
QByteArray BuildSoapRequest(const QString &operation, const QList<TSoapParam> &params);

// A SOAP Fault's code and text.
struct TSoapFault
{
    QString Code;
    QString Text;
};

// The fields of an answer: the children of <operation>Response/<operation>Result, by local
// name (the prefixes the service chooses do not matter).
class TSoapAnswer
{
public:
    // Reads body as the answer to operation. A body that is no SOAP envelope, a Fault or an
    // envelope without the operation's response throws ESoapAnswer.
    static TSoapAnswer Read(const QByteArray &body, const QString &operation);

    bool Has(const QString &name) const { return m_fields.contains(name); }
    // The field's text; a missing field (the service leaves out null ones) is empty.
    QString Text(const QString &name) const { return m_fields.value(name); }
    // The field as a 32-bit integer; a missing or non-integer one throws ESoapAnswer.
    int Integer(const QString &name) const;

private:
    QHash<QString, QString> m_fields;
};

// The Fault of a SOAP answer, if body is an envelope carrying one.
std::optional<TSoapFault> ReadSoapFault(const QByteArray &body);

// Why an answer could not be read; the caller adds the service's address.
class ESoapAnswer
{
public:
    explicit ESoapAnswer(QString cause)
        : m_cause(std::move(cause))
    {}
    const QString &Cause() const { return m_cause; }

private:
    QString m_cause;
};

} // namespace tarn
