#pragma once

#include <exchange/importers/doc_importer.h>

namespace tarn {

// Delivery confirmations of sent packages. They make no document and move no status (the user
// confirms delivery): the file is kept in ConfirmationDir, the import journal keeps the rest.

// "c…" as an RTF text. A file that cannot be opened for the test throws.
class TConfirmationImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

// "c….htm" of kind "NOTICE_RECEPT", or "NOTICE_RECEPT_ERROR", which is logged as an error.
class THTMConfirmationImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;

    bool ErrorNotice() const { return m_errorNotice; }

private:
    bool m_errorNotice = false;
};

} // namespace tarn
