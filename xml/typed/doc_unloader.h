#pragma once

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarn {

// A document kind written and read by code of its own rather than through the XML templates:
// one root element and version, its order descriptor and its body table. It writes a document
// as an XML file, reads such a file into a new body row of an existing document, and fills the
// body of a transit document copied from another one.
//
// Kinds live in the registry for the whole run and are shared by every thread (the GUI thread
// signs and copies while the exchange thread loads), so a kind keeps no state of a call: what
// one call needs lives in that call. Each call works on the calling thread's data module and
// connection; database and XML failures pass to the caller.
class TCustomDocUnloader
{
public:
    TCustomDocUnloader(QString root, QString version, QString tableName, int orderDescId,
                       bool versionAsAttribute);
    virtual ~TCustomDocUnloader();
    TCustomDocUnloader(const TCustomDocUnloader &) = delete;
    TCustomDocUnloader &operator=(const TCustomDocUnloader &) = delete;

    const QString &Root() const { return m_root; }
    const QString &Version() const { return m_version; }
    const QString &TableName() const { return m_tableName; }
    int OrderDescId() const { return m_orderDescId; }
    // The version is the root's attribute "version"; otherwise a child element "version".
    bool VersionAsAttribute() const { return m_versionAsAttribute; }

    // The root ignoring case, the version exactly.
    virtual bool Matches(const QString &root, const QString &version) const;
    // Whether the file is an XML document of this kind: root and version (attribute or child
    // element, as the kind keeps it) both equal ignoring case. A file that does not load or
    // parse is not.
    virtual bool MatchesFile(const QString &fileName) const;
    virtual bool MatchesOrderDescId(int orderDescId) const;

    // Writes the document as an XML file, replacing fileName.
    virtual void UnloadDoc(int docId, const QString &fileName) const = 0;
    // Reads the file into a new body row of the existing document (the caller's transaction).
    virtual void LoadDoc(const QString &fileName, int docId, int tranzitDocId) const = 0;
    // Fills the body of a transit version just copied from the source version.
    virtual void InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const = 0;

private:
    QString m_root;
    QString m_version;
    QString m_tableName;
    int m_orderDescId = 0;
    bool m_versionAsAttribute = false;
};

// The registered kinds in registration order. Lookups walk every kind and keep the last that
// matches, so a kind registered later wins. Filled at start-up before any other thread runs and
// only read afterwards; owns its kinds and frees them last first.
class TUnloaderCollection final
{
public:
    TUnloaderCollection() = default;
    ~TUnloaderCollection();
    TUnloaderCollection(const TUnloaderCollection &) = delete;
    TUnloaderCollection &operator=(const TUnloaderCollection &) = delete;

    void Register(std::unique_ptr<TCustomDocUnloader> unloader);
    // Whether a kind of class T is registered: the program entry may run twice in one process
    // (the start tests), and a kind is registered once.
    template <class T> bool Holds() const
    {
        return std::any_of(m_items.begin(), m_items.end(), [](const auto &item) {
            return dynamic_cast<const T *>(item.get()) != nullptr;
        });
    }
    int Count() const { return int(m_items.size()); }
    const TCustomDocUnloader &Items(int index) const { return *m_items.at(size_t(index)); }

    // Null when no kind matches. FindByFile loads the file once per kind asked.
    const TCustomDocUnloader *FindByOrderDescId(int orderDescId) const;
    const TCustomDocUnloader *FindByFile(const QString &fileName) const;
    const TCustomDocUnloader *FindByRootVersion(const QString &root, const QString &version) const;

private:
    template <class Match> const TCustomDocUnloader *findLast(Match matches) const;

    std::vector<std::unique_ptr<TCustomDocUnloader>> m_items;
};

// The program's registry. SetDocUnloaders installs another (tests) and hands back the one it
// replaces; installing null puts an empty registry in place.
TUnloaderCollection &DocUnloaders();
std::unique_ptr<TUnloaderCollection> SetDocUnloaders(std::unique_ptr<TUnloaderCollection> registry);

// Fills the program's registry with this library's kinds, in the order the lookups rely on, and
// installs the body copy of the document store (CopyUnloaderData). Once, by the program entry,
// before any window; the owner register joins from the owner lists' registration.
void RegisterDocUnloaders();

} // namespace tarn
