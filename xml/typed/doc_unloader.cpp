/*
 * Decides which document kind handles an order descriptor, a file or a root and version, and keeps
 * the registry those lookups search. RegisterDocUnloaders fills the registry at start-up and gives
 * the document store a copy hook that goes through it. The lookups share one walk in which the
 * last match wins, so the order of registration is part of the behaviour.
 */
#include "doc_unloader.h"

#include <xml/typed/credi_letter_unloader.h>
#include <xml/typed/registrar_instructions.h>
#include <xml/typed/rzq_unloaders.h>
#include <xml/typed/tranzit_agreement_unloader.h>
#include <xml/xml_doc_helper.h>

#include <documents/services/xml_services.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TCustomDocUnloader::TCustomDocUnloader(QString root, QString version, QString tableName,
                                       int orderDescId, bool versionAsAttribute)
    : m_root(std::move(root))
    , m_version(std::move(version))
    , m_tableName(std::move(tableName))
    , m_orderDescId(orderDescId)
    , m_versionAsAttribute(versionAsAttribute)
{}

TCustomDocUnloader::~TCustomDocUnloader() = default;

bool TCustomDocUnloader::Matches(const QString &root, const QString &version) const
{
    return root.compare(m_root, Qt::CaseInsensitive) == 0 && version == m_version;
}

bool TCustomDocUnloader::MatchesFile(const QString &fileName) const
{
    TXMLDocHelper doc;
    // Set before loading, because the kind is judged by root and version alone and the file need
    // not pass validation for that.
    doc.SetValidateOnParse(false);
    if (!doc.LoadFromFile(fileName, false))
        return false;
    const TXMLNode root = doc.GetDocumentElement();
    if (root.IsNull())
        return false;
    const QString version = m_versionAsAttribute
                                ? TXMLDocHelper::GetAttribute(root, u"version"_s)
                                : doc.SelectNode(root, u"version"_s, false, 1).Text();
    // The version ignores case here, unlike in Matches: a file with version "1.0A" fits a kind of
    // version "1.0a", while Matches would refuse it.
    return root.NodeName().compare(m_root, Qt::CaseInsensitive) == 0 &&
           version.compare(m_version, Qt::CaseInsensitive) == 0;
}

bool TCustomDocUnloader::MatchesOrderDescId(int orderDescId) const
{
    return orderDescId == m_orderDescId;
}

TUnloaderCollection::~TUnloaderCollection()
{
    // Popped one by one because the standard does not fix the order in which a vector destroys its
    // elements.
    while (!m_items.empty())
        m_items.pop_back();
}

void TUnloaderCollection::Register(std::unique_ptr<TCustomDocUnloader> unloader)
{
    Q_ASSERT(unloader);
    m_items.push_back(std::move(unloader));
}

// Does not stop at the first match: if the second and fifth kinds both fit, the fifth is returned.
// The pointer belongs to the collection and lasts only as long as it does.
template <class Match> const TCustomDocUnloader *TUnloaderCollection::findLast(Match matches) const
{
    const TCustomDocUnloader *found = nullptr;
    for (const auto &item : m_items) {
        if (matches(*item))
            found = item.get();
    }
    return found;
}

const TCustomDocUnloader *TUnloaderCollection::FindByOrderDescId(int orderDescId) const
{
    return findLast(
        [&](const TCustomDocUnloader &item) { return item.MatchesOrderDescId(orderDescId); });
}

const TCustomDocUnloader *TUnloaderCollection::FindByFile(const QString &fileName) const
{
    return findLast([&](const TCustomDocUnloader &item) { return item.MatchesFile(fileName); });
}

const TCustomDocUnloader *TUnloaderCollection::FindByRootVersion(const QString &root,
                                                                 const QString &version) const
{
    return findLast([&](const TCustomDocUnloader &item) { return item.Matches(root, version); });
}

// Returns the owning pointer itself, so that SetDocUnloaders can exchange it. Being a local
// static, it is created on first use, whatever the order of other static objects.
static std::unique_ptr<TUnloaderCollection> &unloaderRegistry()
{
    static std::unique_ptr<TUnloaderCollection> registry = std::make_unique<TUnloaderCollection>();
    return registry;
}

TUnloaderCollection &DocUnloaders()
{
    return *unloaderRegistry();
}

std::unique_ptr<TUnloaderCollection> SetDocUnloaders(std::unique_ptr<TUnloaderCollection> registry)
{
    // The move leaves the registry null until the next line fills it, and DocUnloaders
    // dereferences it without a check. References obtained earlier now belong to the collection
    // handed back.
    std::unique_ptr<TUnloaderCollection> previous = std::move(unloaderRegistry());
    unloaderRegistry() = registry ? std::move(registry) : std::make_unique<TUnloaderCollection>();
    return previous;
}

void RegisterDocUnloaders()
{
    // The kinds join here as they are built, in the order the lookups rely on (a later kind
    // wins): registrar instructions and statement requests by version, the transit sale
    // agreements, the RZQ bank's documents, the credit letter. The owner register is the owner
    // lists' kind and joins from their registration.
    XmlServices().CopyUnloaderData = [](int orderDescId, int sourceTranzitDocId,
                                        int targetTranzitDocId) {
        // The registry is looked up on each call, not captured, so the hook also works with one
        // installed later. False tells the caller that no kind took the copy.
        const TCustomDocUnloader *unloader = DocUnloaders().FindByOrderDescId(orderDescId);
        if (!unloader)
            return false;
        unloader->InitNewDocument(sourceTranzitDocId, targetTranzitDocId);
        return true;
    };
    // The hook above is set on every run, but the kinds only once. The credit letter is registered
    // last, so finding it means the ones before it are in place too.
    if (DocUnloaders().Holds<TCrediLetterUnloader>())
        return;
    RegisterRegistrarDocUnloaders(DocUnloaders());
    DocUnloaders().Register(std::make_unique<TTranzitDocAgrSellRuUnloader>());
    DocUnloaders().Register(std::make_unique<TTranzitDocAgrSellCuUnloader>());
    RegisterRZQUnloaders(DocUnloaders());
    DocUnloaders().Register(std::make_unique<TCrediLetterUnloader>());
}

} // namespace tarn
