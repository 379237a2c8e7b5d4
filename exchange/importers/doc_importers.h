#pragma once

#include "doc_importer.h"

#include <memory>
#include <vector>

namespace tarn {

class TReceiveContext;

// The catch-all: a package no importer takes is journaled as "CHECKTYPE" failed, kept in
// UnknownFilesDir and its first file registered as a received "FILES" document.
class TUnknDocImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

// The importers in the order they are asked; owns them and frees them in reverse order, and
// owns the catch-all, which is not one of them. Filled once at start-up on the GUI thread
// (RegisterDocImporters); tests build their own.
class TDocImporters final
{
public:
    TDocImporters();
    ~TDocImporters();
    TDocImporters(const TDocImporters &) = delete;
    TDocImporters &operator=(const TDocImporters &) = delete;

    // Appends; the order of the calls is the order of asking. Returns the importer.
    TDocImporter &AddImporter(std::unique_ptr<TDocImporter> importer);
    // The first whose CanImport accepts the list, else the catch-all; never null. A CanImport
    // that throws ends the search and the exception passes on. context (not owned) is each
    // importer's Context while it is asked: an importer that prepares its package while it
    // recognises it (decrypting it) reaches the run's crypto manager through it.
    TDocImporter &FindImporter(const TFileList &files, TReceiveContext *context = nullptr);

    int Count() const { return int(m_importers.size()); }
    TDocImporter &Items(int index) const { return *m_importers.at(size_t(index)); }
    TDocImporter &UnknownDocImporter() const { return *m_unknown; }

private:
    std::vector<std::unique_ptr<TDocImporter>> m_importers;
    std::unique_ptr<TDocImporter> m_unknown;
};

// The program's registry.
TDocImporters &DocImporters();

// Adds the program's importers to importers in their fixed order (the directory-update
// importer of the RZQ bank first, the consent-notice importer last). Each importer goes in at
// its own row, so the order of asking is the order of the rows. Called once by the program
// entry, before any receive run.
void RegisterDocImporters(TDocImporters &importers = DocImporters());

// The transit agreement (doc_doc 'AGR_ORD') under which the order was made; -1 when none.
int GetAgreementDocId(int orderDocId);
// Moves the agreement to TINPROGRESS (success, in progress), TFINISHED (success) or AGREED
// (no success), only upwards in the status order; nothing for -1. Inside the caller's
// transaction, with its change-log row.
void RaiseAgreementStatus(int agreementDocId, bool success, bool inProgress);

} // namespace tarn
