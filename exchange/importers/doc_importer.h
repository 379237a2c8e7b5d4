#pragma once

#include <platform/core/exceptions.h>

#include <QString>

namespace tarn {

class TFileList;
class TReceiveContext;

// An importer's refusal of the package it was handed, for what the package says (its letter
// breaks the rules, a file it names is missing): the receive run undoes the package, keeps
// nothing of it, journals the refusal under the action named and parks the package as it came
// in BadDocumentsDir, from where "Загрузить" may take it again. Nothing the package decrypted
// to goes there.
class EPackageRefused : public Exception
{
public:
    EPackageRefused(const QString &message, QString action,
                    std::source_location where = std::source_location::current());
    QString ClassName() const override;
    const QString &Action() const { return m_action; }

private:
    QString m_action;
};

// The base of every importer of received packages: CanImport tells whether the package is its
// kind, Import writes it into the database and reports into the run's context (log, journal
// actions, moved files). Importers are long-lived single objects owned by their registry; some
// keep state from CanImport for the Import that follows, so one package at a time, on the
// receive run's thread. Both may throw: the receive run then undoes the package alone and
// parks it.
class TDocImporter
{
public:
    TDocImporter() = default;
    virtual ~TDocImporter() = default;
    TDocImporter(const TDocImporter &) = delete;
    TDocImporter &operator=(const TDocImporter &) = delete;

    virtual bool CanImport(const TFileList &files) = 0;
    // Base: with exactly one file, ImpFileId and the log lines of the file name and caption.
    // Importers call it first.
    virtual void Import(TFileList &files);
    // The folder the importer keeps its files in, with a trailing "/"; empty (the base): none.
    virtual QString GetTargetDir();
    // The document kind's Russian name for the log.
    virtual QString GetCaption() = 0;

    // Moves every file of the list (and the ".SGN" beside it) into GetTargetDir() under a
    // unique name and logs it; nothing without a folder. Each move is undone when the package
    // or the run is undone (the context's list of moves), so a package that is not journaled
    // never loses its files. Throws EFileError when a file cannot be moved.
    void MoveToTargetDir(TFileList &files);
    // One journal action on the file ImpFileId (upper-cased name, blank message as null)
    // through the context; nothing without a context.
    void AddAction(const QString &actionName, bool success, const QString &message);

    TReceiveContext *Context = nullptr; // not owned; set by the receive run for one Import
    qint64 ImpFileId = 0;

protected:
    // A setting naming a folder, with a trailing "/" (a lone drive letter gets ":/"); empty
    // when unset. Relative folders are below the program folder.
    static QString TargetDirSetting(const QString &settingName, const QString &fallback = {});
};

} // namespace tarn
