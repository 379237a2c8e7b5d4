#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

class TWorkControl;

// The files of one "Загрузить" of the user, taken in the order chosen. The documents (XML, and
// orders in DBF files of the registered layouts) are imported on a worker: each file with its
// documents' summary columns in a transaction of its own, so a file is there whole or not at
// all. A package (.zip) is a
// receive run of its own and is left to the caller. Made on the GUI thread; Run on the worker
// while the GUI thread waits for it.
class TDocFileImport final
{
public:
    explicit TDocFileImport(QStringList files);

    // Worker: imports the documents from Current() on, with the cancel looked at before each.
    // Stops before a package, at the end, at a cancel or after the first document that failed:
    // its failure is kept (FailureText) and Current() is the file after it.
    void Run(TWorkControl &control);

    bool AtEnd() const { return m_next >= m_files.size(); }
    // The next file to take; AtEnd() must be false.
    const QString &Current() const { return m_files.at(m_next); }
    // The GUI thread's step over a package it received itself.
    void Skip() { ++m_next; }
    // The text of the last failure ("Не удалось загрузить документ [...]"); empty when the last
    // Run ended without one.
    const QString &FailureText() const { return m_failure; }
    // Whether the failed file was the last one.
    bool FailedAtLast() const { return !m_failure.isEmpty() && AtEnd(); }
    // The documents made so far, in order.
    const QList<int> &Imported() const { return m_imported; }

private:
    QList<int> importOne(const QString &fileName);

    QStringList m_files;
    qsizetype m_next = 0;
    QString m_failure;
    QList<int> m_imported;
};

// One document file whole: the documents of its loader (the XML loader's one document, or the
// orders of a ".dbf" file, whose log lines reach the action log window) and their summary
// columns in a transaction of their own, so a failure of any leaves nothing. The thread's data
// module; a worker's in the imports. Answers the new documents' ids in order.
QList<int> ImportDocumentsOfFile(const QString &fileName, bool checkDuplicates);
// The same for a caller that wants one document: the last one made. A file that made none
// (every order skipped) throws EInfoException "Из файла не загружено ни одного поручения".
int ImportDocumentFile(const QString &fileName, bool checkDuplicates);

// Whether the file is taken as orders in a DBF layout (".dbf" in any case).
bool IsOrderDbfFile(const QString &fileName);

// Whether the file is taken as a received package (".zip" or ".cry" in any case): a package
// parked in the bad-files folder is loaded again as it came.
bool IsPackageFile(const QString &fileName);

// The user's "Загрузить" of the chosen files: the documents on a worker behind the progress
// window ("Загрузка документа %d из %d") whose "Отмена" stops before the next document, the
// documents done staying; a package through a receive run of a file receiver. A failed file
// flashes the window and asks "...\rПродолжить загрузку остальных документов?"; No ends the
// run. The failure of the last file is thrown (EInfoException). GUI thread; returns the
// documents made.
QList<int> ImportDocumentFiles(const QStringList &files);

} // namespace tarn
