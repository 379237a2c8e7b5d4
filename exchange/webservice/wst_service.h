#pragma once

#include "soap_http_transport.h"

#include <QString>

#include <memory>

namespace tarn {

// The result classes of the service, named and ordered as the service declares them (see
// WstService.wsdl). errorCode 0 is success; any other value is an error described by errorDesc.
namespace wst {

struct orderState
{
    QString orderState;
    int errorCode = 0;
    QString errorDesc;
};

// packageIdList: the list of packages as an XML text (see ParsePackageList).
struct packageIdList
{
    QString packageIdList;
    int errorCode = 0;
    QString errorDesc;
};

// packageBody: Base64 of one part.
struct package
{
    QString packageBody;
    int errorCode = 0;
    QString errorDesc;
};

// rests: the rests as an XML text (see ParseRests).
struct rests
{
    QString rests;
    int errorCode = 0;
    QString errorDesc;
};

struct outObj
{
    int errorCode = 0;
    QString errorDesc;
};

struct transferIn
{
    QString packageId;
    int errorCode = 0;
    QString errorDesc;
};

} // namespace wst

// The depository's service as the workstation calls it: every parameter is an input, the part
// numbers are integers, everything else text. Each call waits for its answer; a call that
// brings no usable answer throws EWSTransportError. Implementations keep no state of a call, so
// two threads may call one interface at once.
class Wst
{
public:
    virtual ~Wst() = default;

    virtual wst::rests GetRests(const QString &PersonCode, const QString &DepositCode,
                                const QString &SearchPersonCode, const QString &AccountCode,
                                const QString &SectionCode, const QString &SecurityCode,
                                const QString &Sign) = 0;
    virtual wst::orderState GetOrderState(const QString &PersonCode, const QString &DepositCode,
                                          const QString &RegNo, const QString &Sign) = 0;
    virtual wst::packageIdList GetPackageList(const QString &PersonCode, const QString &Date,
                                              const QString &Sign) = 0;
    virtual wst::package GetPackage(const QString &PersonCode, const QString &PackageId,
                                    int PartNumber, int PartsQuantity, const QString &Sign) = 0;
    virtual wst::transferIn InitTransferIn(const QString &PersonCode,
                                           const QString &PackageFileName,
                                           const QString &Sign) = 0;
    virtual wst::outObj PutPackage(const QString &PersonCode, const QString &PackageId,
                                   int PartNumber, int PartsQuantity, const QString &Sign,
                                   const QString &PackageBody) = 0;
    virtual wst::outObj GetTransferResult(const QString &PersonCode, const QString &PackageId,
                                          const QString &Sign) = 0;

    // The endpoint the calls go to.
    virtual QString Url() const = 0;
};

// The built-in endpoint and description of the service.
inline constexpr char16_t kDefaultWstUrl[] = u"http://localhost:8081/WsTiver/WstService";
inline constexpr char16_t kBuiltInWsdl[] = u":/exchange/webservice/WstService.wsdl";

// The service over transport (a new one with the default time-outs and the CA file setting
// when none is given; it lives as long as the interface). Without useWsdl, address is the
// endpoint URL (empty: kDefaultWstUrl). With useWsdl, address names a local WSDL file (empty:
// kBuiltInWsdl) whose service "WstService", port "WstPort" gives the endpoint; nothing is
// fetched from the network. A WSDL that cannot be read or lacks that port throws Exception.
std::shared_ptr<Wst> GetWst(bool useWsdl, const QString &address,
                            std::shared_ptr<const TSoapHttpTransport> transport = nullptr);

} // namespace tarn
