#pragma once

#include <QString>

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

// The folder of setting TempDir for the crypto layer's intermediate files (this run's own
// temporary folder).
QString CryptoTempDir();

} // namespace tarn
