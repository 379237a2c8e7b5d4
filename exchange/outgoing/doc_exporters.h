#pragma once

#include <documents/store/document_collection.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tarn {

class TCryptoManager;
class TWorkControl;

// One package made by an export: its ".CRY" file and the documents whose files it carries.
struct TOutgoingPackage
{
    QString Path;
    qint64 FileId = 0; // set once stored
    QList<int> DocIds;
    QList<qint64> CarriedFileIds; // the stored files it carries
    // Further database writes of the package (a transit row stamped), run with its own
    // writes, after BeforePackageWrites.
    std::vector<std::function<void()>> Writes;
    // Files it carries that are stored with it (a new covering letter): each stores its file
    // and answers the new id, which is linked to the package like CarriedFileIds.
    std::vector<std::function<qint64()>> CarriedFileWrites;
};

// What an export works with. The files of the export (extracted, signed, zipped, encrypted)
// live in WorkDir, a folder of this run alone: the GUI and exchange threads may export at once.
struct TExportContext
{
    TCryptoManager *Crypto = nullptr;
    QString WorkDir;
    // Lines for the send log; may be unset.
    std::function<void(const QString &line)> Log;
    // Called before a package's database writes (its files row and links), so the caller can
    // undo exactly the packages that never left; may be unset.
    std::function<void()> BeforePackageWrites;
    // Receives every package made, in order.
    std::vector<TOutgoingPackage> *Packages = nullptr;
    // Looked at before each package is made: a cancel stops the export with EAbort. May be
    // null.
    const TWorkControl *Control = nullptr;
};

// A stored file extracted for a package: its path and files.file_id (0 for a file not stored,
// which gets no link).
struct TPackFile
{
    QString Path;
    qint64 FileId = 0;
};

// Turns the documents of one kind into packages: extract, attach signatures, zip, encrypt for
// the depository, store as "PACKAGE" and link to the files it carries ("PED").
class TDocExporter
{
public:
    TDocExporter(TDocType docType, QString letter, QString fileType);
    virtual ~TDocExporter();
    Q_DISABLE_COPY_MOVE(TDocExporter)

    // Takes the documents of its type it accepts out of docs (walking from the last) and
    // exports them. The extracted files are deleted afterwards unless setting StoreTempFiles.
    void Process(TDocumentCollection &docs, const TExportContext &context);
    virtual bool Accepts(const TDocumentItem &doc) const;
    virtual QString GetFileName(const TDocumentItem &doc) const = 0;

    TDocType DocType() const { return m_docType; }
    const QString &Letter() const { return m_letter; }
    const QString &FileType() const { return m_fileType; }

protected:
    virtual void Export(const TExportContext &context) = 0;
    // One package of the files, carrying the documents docIds; stored later (StorePackages)
    // together with writes.
    void Pack(const std::vector<TPackFile> &files, const QList<int> &docIds,
              const TExportContext &context, std::vector<std::function<void()>> writes = {},
              std::vector<std::function<qint64()>> carriedFileWrites = {});
    // The file path of the own document with the index; set by Export.
    void SetDocPath(int index, const QString &path) { m_paths[index] = path; }
    const TDocumentCollection &OwnDocs() const { return m_own; }

private:
    void SignFiles(const std::vector<TPackFile> &files, const TExportContext &context) const;
    TOutgoingPackage MakePackage(const std::vector<TPackFile> &files,
                                 const TExportContext &context) const;
    void DeleteExtractedFiles() const;

    TDocType m_docType;
    QString m_letter;
    QString m_fileType;
    TDocumentCollection m_own;
    QStringList m_paths;
};

// Orders: their "ORDER_XML" files, several to a package as long as no two share a name.
class TOrderExporter : public TDocExporter
{
public:
    TOrderExporter();
    QString GetFileName(const TDocumentItem &doc) const override;

protected:
    TOrderExporter(QString letter, QString fileType);
    void Export(const TExportContext &context) override;
};

// Advice orders (descriptor 202) go into "P" packages.
class TAdviceExporter final : public TOrderExporter
{
public:
    TAdviceExporter();
    bool Accepts(const TDocumentItem &doc) const override;
};

// Transit documents: their files and covering letter "WINF.XML" in a folder of their own; an
// answer to a received transit document (RECEIVED, AGREED, RECEIVEDERR) sends its latest
// covering letter alone. Exported under no name of its own.
class TTranzitExporter final : public TDocExporter
{
public:
    TTranzitExporter();
    QString GetFileName(const TDocumentItem &doc) const override;

protected:
    void Export(const TExportContext &context) override;
};

// Plain-file documents: one package per file, lettered by the file's first character.
class TFileExporter final : public TDocExporter
{
public:
    TFileExporter();
    QString GetFileName(const TDocumentItem &doc) const override;

protected:
    void Export(const TExportContext &context) override;
};

// The exporters in their fixed order.
class TDocExporters final
{
public:
    TDocExporters();
    ~TDocExporters();
    Q_DISABLE_COPY_MOVE(TDocExporters)

    // Makes the packages of every document of docs (taken out of it) without writing to the
    // database; a document nobody takes throws "Exporter not found (doc_id = N)". The caller
    // runs it before its transaction: the counter that names the packages draws on a
    // connection of its own, which the file database would block behind the transaction.
    void Export(TDocumentCollection &docs, const TExportContext &context);
    // Stores the packages made (file type "PACKAGE") and links each to the files it carries
    // ("PED"), each after the context's BeforePackageWrites.
    static void StorePackages(const TExportContext &context);
    // The export file name of the document by the first exporter that accepts it.
    QString GetExportFileName(int docId) const;

private:
    std::vector<std::unique_ptr<TDocExporter>> m_exporters;
};

// The program's registry, made on first use.
TDocExporters &GetDocExporters();

} // namespace tarn
