/*
 * Turns each call of the Wst interface into one SOAP POST and the answer into a result struct. The
 * operation methods list their parameters and name the text element to read; the private template
 * ask builds the request, posts it, tells a Fault or a bad status from an answer and copies the
 * fields. An errorCode other than 0 comes back inside the struct, while an unusable answer is
 * thrown as EWSTransportError. GetWst settles the endpoint before the object exists, so a bad WSDL
 * fails there and not at the first call.
 */
#include "wst_service.h"

#include "soap_envelope.h"
#include "ws_errors.h"

#include <xml/xml_doc_helper.h>

#include <QFileInfo>

#include <utility>

// Q_INIT_RESOURCE works only outside a namespace.
static void initWstResources()
{
    // Resources linked from a static library may stay unregistered unless this macro is run, and
    // the built-in WSDL path would then not open. GetWst calls it before it reads a description.
    Q_INIT_RESOURCE(webservice);
}

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The service over SOAP 1.1 document/literal: one POST per call, nothing kept between calls.
class TSoapWst final : public Wst
{
public:
    TSoapWst(QString url, std::shared_ptr<const TSoapHttpTransport> transport)
        : m_url(std::move(url))
        , m_transport(std::move(transport))
    {
    }

    QString Url() const override { return m_url; }

    wst::rests GetRests(const QString &PersonCode, const QString &DepositCode,
                        const QString &SearchPersonCode, const QString &AccountCode,
                        const QString &SectionCode, const QString &SecurityCode,
                        const QString &Sign) override
    {
        // The member pointer at the end both tells ask where to put the text and lets the compiler
        // deduce Result as wst::rests, so no template argument is written.
        return ask(u"GetRests"_s,
                   {{u"PersonCode"_s, PersonCode},
                    {u"DepositCode"_s, DepositCode},
                    {u"SearchPersonCode"_s, SearchPersonCode},
                    {u"AccountCode"_s, AccountCode},
                    {u"SectionCode"_s, SectionCode},
                    {u"SecurityCode"_s, SecurityCode},
                    {u"Sign"_s, Sign}},
                   u"rests"_s, &wst::rests::rests);
    }

    wst::orderState GetOrderState(const QString &PersonCode, const QString &DepositCode,
                                  const QString &RegNo, const QString &Sign) override
    {
        return ask(u"GetOrderState"_s,
                   {{u"PersonCode"_s, PersonCode},
                    {u"DepositCode"_s, DepositCode},
                    {u"RegNo"_s, RegNo},
                    {u"Sign"_s, Sign}},
                   u"orderState"_s, &wst::orderState::orderState);
    }

    wst::packageIdList GetPackageList(const QString &PersonCode, const QString &Date,
                                      const QString &Sign) override
    {
        return ask(u"GetPackageList"_s,
                   {{u"PersonCode"_s, PersonCode}, {u"Date"_s, Date}, {u"Sign"_s, Sign}},
                   u"packageIdList"_s, &wst::packageIdList::packageIdList);
    }

    wst::package GetPackage(const QString &PersonCode, const QString &PackageId, int PartNumber,
                            int PartsQuantity, const QString &Sign) override
    {
        // QString::number writes plain decimal digits whatever the locale, so part 1200 goes out
        // as "1200" without a group separator.
        return ask(u"GetPackage"_s,
                   {{u"PersonCode"_s, PersonCode},
                    {u"PackageId"_s, PackageId},
                    {u"PartNumber"_s, QString::number(PartNumber)},
                    {u"PartsQuantity"_s, QString::number(PartsQuantity)},
                    {u"Sign"_s, Sign}},
                   u"packageBody"_s, &wst::package::packageBody);
    }

    wst::transferIn InitTransferIn(const QString &PersonCode, const QString &PackageFileName,
                                   const QString &Sign) override
    {
        return ask(u"InitTransferIn"_s,
                   {{u"PersonCode"_s, PersonCode},
                    {u"PackageFileName"_s, PackageFileName},
                    {u"Sign"_s, Sign}},
                   u"packageId"_s, &wst::transferIn::packageId);
    }

    wst::outObj PutPackage(const QString &PersonCode, const QString &PackageId, int PartNumber,
                           int PartsQuantity, const QString &Sign,
                           const QString &PackageBody) override
    {
        // outObj has no text field of its own, hence no member pointer to deduce Result from: the
        // type has to be named here.
        return ask<wst::outObj>(u"PutPackage"_s,
                                {{u"PersonCode"_s, PersonCode},
                                 {u"PackageId"_s, PackageId},
                                 {u"PartNumber"_s, QString::number(PartNumber)},
                                 {u"PartsQuantity"_s, QString::number(PartsQuantity)},
                                 {u"Sign"_s, Sign},
                                 {u"PackageBody"_s, PackageBody}});
    }

    wst::outObj GetTransferResult(const QString &PersonCode, const QString &PackageId,
                                  const QString &Sign) override
    {
        return ask<wst::outObj>(
            u"GetTransferResult"_s,
            {{u"PersonCode"_s, PersonCode}, {u"PackageId"_s, PackageId}, {u"Sign"_s, Sign}});
    }

private:
    // Calls the operation and reads its result: errorCode, errorDesc and, when named, the one
    // text field of the result class. Every way the answer can fail becomes
    // EWSTransportError naming the endpoint.
    template <class Result>
    Result ask(const QString &operation, const QList<TSoapParam> &params,
               const QString &textField = {}, QString Result::*text = nullptr) const
    {
        // Stands outside the try below: whatever Post throws reaches the caller unchanged.
        const TSoapHttpAnswer http = m_transport->Post(m_url, BuildSoapRequest(operation, params));
        if (http.Status != 200) {
            // SOAP 1.1 sends a Fault with status 500.
            if (const std::optional<TSoapFault> fault = ReadSoapFault(http.Body))
                throw EWSTransportError(m_url,
                                        u"SOAP Fault %1: %2"_s.arg(fault->Code, fault->Text));
            // The body held no Fault, so the status is the one cause left to report, for example
            // "HTTP 404".
            throw EWSTransportError(m_url, u"HTTP %1"_s.arg(http.Status));
        }
        // Reading the envelope and its fields can throw ESoapAnswer, which knows the cause but not
        // the endpoint; the handler joins the two. The result is filled locally, so a failure
        // halfway gives the caller no partial struct.
        try {
            const TSoapAnswer answer = TSoapAnswer::Read(http.Body, operation);
            Result result;
            // Null for the operations that return outObj. Otherwise textField and the pointer go
            // together: GetRests reads the element "rests" into result.rests.
            if (text)
                result.*text = answer.Text(textField);
            // The code is passed on without being judged: callers must look at errorCode before
            // they use the text field.
            result.errorCode = answer.Integer(u"errorCode"_s);
            result.errorDesc = answer.Text(u"errorDesc"_s);
            return result;
        } catch (const ESoapAnswer &e) {
            throw EWSTransportError(m_url, e.Cause());
        }
    }

    QString m_url;
    // Shared with whoever supplied it, so the transport stays alive as long as this object does.
    std::shared_ptr<const TSoapHttpTransport> m_transport;
};

// The endpoint of service WstService, port WstPort, in a local WSDL file.
QString endpointFromWsdl(const QString &fileName)
{
    // Walks from the document element down to service, port and address, looking at direct
    // children at each level, and returns the location attribute of the address.
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(fileName, true);
    // Drops the namespace prefix, which each WSDL may choose freely: "wsdl:port" gives "port".
    // Without a colon lastIndexOf returns -1, so mid(0) keeps the whole name.
    const auto localName = [](const TXMLNode &node) {
        const QString name = node.NodeName();
        return name.mid(name.lastIndexOf(u':') + 1);
    };
    // The first direct child with this local name and, unless name is empty, this name attribute;
    // a null node when there is none.
    const auto childNamed = [&](const TXMLNode &parent, const QString &element,
                                const QString &name) {
        for (TXMLNode child = parent.FirstChildElement(); child;
             child = child.NextSiblingElement())
            if (localName(child) == element &&
                (name.isEmpty() || TXMLDocHelper::GetAttribute(child, u"name"_s) == name))
                return child;
        return TXMLNode();
    };
    // Each step searches only under a node that was found, so a gap at any level ends in an empty
    // location and the one check below covers them all.
    const TXMLNode service = childNamed(doc.GetDocumentElement(), u"service"_s, u"WstService"_s);
    const TXMLNode port = service ? childNamed(service, u"port"_s, u"WstPort"_s) : TXMLNode();
    const TXMLNode address = port ? childNamed(port, u"address"_s, {}) : TXMLNode();
    const QString location =
        address ? TXMLDocHelper::GetAttribute(address, u"location"_s) : QString();
    if (location.isEmpty())
        throw Exception(
            u"В описании веб-сервиса %1 нет адреса службы WstService, порт WstPort"_s.arg(
                fileName));
    return location;
}

} // namespace

std::shared_ptr<Wst> GetWst(bool useWsdl, const QString &address,
                            std::shared_ptr<const TSoapHttpTransport> transport)
{
    // The default is made once here and kept by the returned object, so its calls share one
    // transport.
    if (!transport)
        transport = std::make_shared<TSoapHttpTransport>(TSoapTimeouts{},
                                                         TSoapHttpTransport::CaFileFromSettings());
    QString url;
    if (useWsdl) {
        initWstResources();
        const QString wsdl = address.isEmpty() ? QString::fromUtf16(kBuiltInWsdl) : address;
        // A description is read from a file only, never fetched.
        if (wsdl.contains(u"://"_s))
            throw Exception(u"Описание веб-сервиса читается только из файла: %1"_s.arg(wsdl));
        url = endpointFromWsdl(wsdl);
    } else {
        // Taken as it is, with no check here: a mistyped URL shows up at the first call.
        url = address.isEmpty() ? QString::fromUtf16(kDefaultWstUrl) : address;
    }
    return std::make_shared<TSoapWst>(url, std::move(transport));
}

} // namespace tarn
