/*
 * Builds SOAP request envelopes and takes answers apart. Reading follows one path: bodyContent
 * parses the bytes and finds the first element in Body, faultOf tests whether that is a Fault, and
 * TSoapAnswer::Read goes on to the fields of the result. ReadSoapFault stops after the Fault test
 * and turns an unreadable answer into no value, where Read throws ESoapAnswer. Answer elements are
 * matched by local name alone; their namespaces are not compared.
 */
#include "soap_envelope.h"

#include <xml/xml_doc_helper.h>

#include <QBuffer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kSoapEnvelopeNs[] = u"http://schemas.xmlsoap.org/soap/envelope/";

// Without a prefix lastIndexOf gives -1, so mid starts at 0 and keeps the whole name; for
// soap:Body it gives 4, and mid(5) leaves Body.
QString localName(const TXMLNode &node)
{
    const QString name = node.NodeName();
    return name.mid(name.lastIndexOf(u':') + 1);
}

TXMLNode childByLocalName(const TXMLNode &parent, const QString &name)
{
    for (TXMLNode child = parent.FirstChildElement(); child; child = child.NextSiblingElement())
        if (localName(child) == name)
            return child;
    return {};
}

// The first element of the envelope's Body; throws when body is no SOAP envelope.
TXMLNode bodyContent(TXMLDocHelper &doc, const QByteArray &body)
{
    // QBuffer takes a pointer to a non-const array; this copy shares its data with body and is
    // only read.
    QByteArray bytes = body;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        doc.LoadFromStream(buffer);
    } catch (const Exception &e) {
        throw ESoapAnswer(u"ответ не является XML документом: %1"_s.arg(e.Message()));
    }
    const TXMLNode envelope = doc.GetDocumentElement();
    if (!envelope || localName(envelope) != u"Envelope"_s)
        throw ESoapAnswer(u"ответ не является конвертом SOAP"_s);
    const TXMLNode soapBody = childByLocalName(envelope, u"Body"_s);
    const TXMLNode content = soapBody ? soapBody.FirstChildElement() : TXMLNode();
    if (!content)
        throw ESoapAnswer(u"в конверте SOAP нет тела ответа"_s);
    return content;
}

std::optional<TSoapFault> faultOf(const TXMLNode &content)
{
    if (localName(content) != u"Fault"_s)
        return std::nullopt;
    return TSoapFault{childByLocalName(content, u"faultcode"_s).Text().trimmed(),
                      childByLocalName(content, u"faultstring"_s).Text().trimmed()};
}

} // namespace

QByteArray BuildSoapRequest(const QString &operation, const QList<TSoapParam> &params)
{
    TXMLDocHelper doc;
    doc.LoadFromString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<soap:Envelope xmlns:soap=\"%1\"><soap:Body/></soap:Envelope>"_s.arg(
                           kSoapEnvelopeNs));
    const TXMLNode body = doc.GetDocumentElement().FirstChildElement();
    const TXMLNode call = doc.AppendElement(body, operation);
    TXMLDocHelper::SetAttribute(call, u"xmlns"_s, QString::fromUtf16(kWstNamespace));
    for (const TSoapParam &param : params)
        doc.AppendElement(call, param.Name).SetText(param.Value);
    return doc.SaveToString();
}

std::optional<TSoapFault> ReadSoapFault(const QByteArray &body)
{
    TXMLDocHelper doc;
    try {
        return faultOf(bodyContent(doc, body));
    } catch (const ESoapAnswer &) {
        return std::nullopt;
    }
}

TSoapAnswer TSoapAnswer::Read(const QByteArray &body, const QString &operation)
{
    TXMLDocHelper doc;
    const TXMLNode content = bodyContent(doc, body);
    // Tested before the name check below, which would otherwise report a Fault as an unexpected
    // response and lose its code and text.
    if (const std::optional<TSoapFault> fault = faultOf(content))
        throw ESoapAnswer(u"SOAP Fault %1: %2"_s.arg(fault->Code, fault->Text));
    if (localName(content) != operation + u"Response"_s)
        throw ESoapAnswer(u"ожидался ответ %1Response, получен %2"_s.arg(operation,
                                                                          localName(content)));
    const TXMLNode result = childByLocalName(content, operation + u"Result"_s);
    if (!result)
        throw ESoapAnswer(u"в ответе нет элемента %1Result"_s.arg(operation));
    TSoapAnswer answer;
    // When a name occurs twice the last element wins, because insert replaces the earlier text.
    for (TXMLNode field = result.FirstChildElement(); field; field = field.NextSiblingElement())
        answer.m_fields.insert(localName(field), field.Text());
    return answer;
}

// A missing field reads as an empty string, on which toInt fails just as it does on 12a or on
// 2147483648, one above the int range. Spaces around the number are trimmed first.
int TSoapAnswer::Integer(const QString &name) const
{
    bool ok = false;
    const int value = m_fields.value(name).trimmed().toInt(&ok);
    if (!ok)
        throw ESoapAnswer(u"поле %1 ответа не является целым числом"_s.arg(name));
    return value;
}

} // namespace tarn
