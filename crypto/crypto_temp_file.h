#pragma once

#include <QString>

#include <optional>

namespace tarn {

// A file name of its own in a folder: created empty and exclusively (no other process can hold
// the same name), removed when this goes unless Release was called. For the crypto layer's
// intermediate files (an unpacked certificate, a signature being written), which must never
// meet another thread's or program's file of the same fixed name. One thread.
class TUniqueTempFile
{
public:
    // A name from pattern (with "XXXXXX" for the unique part) in folder. Throws EFileError when
    // the folder does not take a new file.
    TUniqueTempFile(const QString &folder, const QString &pattern);
    ~TUniqueTempFile();
    TUniqueTempFile(const TUniqueTempFile &) = delete;
    TUniqueTempFile &operator=(const TUniqueTempFile &) = delete;

    const QString &Path() const { return m_path; }
    // Keeps the file (it was renamed or handed on).
    void Release() { m_path.clear(); }

private:
    QString m_path;
};

// Replaces target with source (removed); throws EFileError naming target when that fails.
void ReplaceFileWith(const QString &target, const QString &source);

// Where an operation writes its output: outFile when one is given, otherwise a unique file
// beside target that takes target's place at Finish, so target is never half written. Without
// Finish (a failure) the unique file goes.
class TOutputOrReplace
{
public:
    TOutputOrReplace(const QString &target, const QString &outFile);

    const QString &Path() const { return m_path; }
    // Throws EFileError when target cannot be replaced.
    void Finish();

private:
    QString m_target;
    std::optional<TUniqueTempFile> m_temp;
    QString m_path;
};

// The folder of setting TempDir for the crypto layer's intermediate files (this run's own
// temporary folder).
QString CryptoTempDir();

} // namespace tarn
