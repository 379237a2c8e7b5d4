#pragma once

#include <exchange/importers/doc_importer.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarn {

class TCryptoManager;
class TDocImporters;

// The RZQ bank's directory update from one of its distribution centres: a package of exactly
// two files, a covering letter "WINF.XML" whose sender is one row of distribution_centers and
// whose DOC describes "UPDATE.XML", and that update (root UPDATE), possibly encrypted for the
// workstation with the centre's signature inside. CanImport recognises and prepares the
// package: a closed update is decrypted into a unique file beside it, its signature split off,
// and the stored body replaced by the readable update; that file is removed whatever happens.
// Import logs the update pending with its centre, for the directory-update step to apply.
class TRZQUpdateImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

    // The position of the first "WINF.XML" of the list when its root is COVERING_LETTER; -1.
    static int FindCoveringLetter(const TFileList &files);
    // The centre of the sender's participant code, "UNK" when its column is empty; nothing when
    // the code is no centre or more than one.
    static std::optional<QString> FindDistributionCenter(const QString &personCode);

    const QDateTime &ReleaseDate() const { return m_releaseDate; }
    const QString &DistributionCenter() const { return m_distributionCenter; }
    qint64 UpdateImpFileId() const { return m_updateImpFileId; }
    int WinfIndex() const { return m_winfIndex; }

private:
    TCryptoManager &crypto() const;
    // The update's path after the letter's checks: the other file of the two, named by the
    // letter's FILE_NAME; nothing when the letter names another file.
    std::optional<QString> updateFile(const TFileList &files, const QString &fileName) const;

    QDateTime m_releaseDate;
    qint64 m_updateImpFileId = 0;
    int m_winfIndex = -1;
    QString m_distributionCenter;
};

// Adds the importer; the registry asks it before any other.
void RegisterRZQUpdateImporter(TDocImporters &importers);

} // namespace tarn
