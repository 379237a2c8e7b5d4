#pragma once

#include <exchange/importers/doc_importer.h>

#include <QString>

namespace tarn {

class TXMLDocHelper;
class TXMLNode;

// Documents the depository re-sends from its archive: a covering letter "WINF.XML" of root
// DOCS_ON_DEMAND names each file of the package with its kind. The files are saved into one
// folder per delivery below ArchiveDocumentsDir (named from the time the import starts), a
// transit parameter file ("TRZT_PRM") is also loaded as a new document. A letter naming a file
// the package does not hold stops the import before anything is saved.
class TArchiveDocImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    // The delivery's folder: ArchiveDocumentsDir, then "yyyy.MM.dd_HH-mm-ss" of the import's
    // start, with a trailing "/".
    QString GetTargetDir() override;
    QString GetCaption() override;

    // The package's file of that name (folders ignored, any case); throws Exception
    // "GetFileNameByName: В пакете не найден описанный файл "<name>"" when there is none.
    QString GetFileNameByName(const QString &name) const;

private:
    struct TArchiveEntry;
    TArchiveEntry describe(const TXMLDocHelper &letter, TXMLNode doc) const;
    void save(const TArchiveEntry &entry);

    int m_winfIndex = -1;
    const TFileList *m_files = nullptr; // the list being imported
    QString m_deliveryDir;
};

} // namespace tarn
