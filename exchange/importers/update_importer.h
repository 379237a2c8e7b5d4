#pragma once

#include <exchange/importers/doc_importer.h>

#include <QDateTime>

namespace tarn {

// The depository's directory update ("update" XML): logged as a pending row of s_update_log,
// which ApplyDictionaryUpdate applies later, and flagged for the run by the transient setting
// RECEIVE_DICT_UPDATER (never written back to the INI file). Each text of the update wider
// than its column is named in the run's log as a warning when the update arrives.
class TUpdateImporter final : public TDocImporter
{
public:
    // One XML file with root "update" (any case); its release date is required
    // (EXMLMustGetValue). The date is found and read as the updater finds and reads it (inside
    // header or as a child of the root; ParseDictReleaseDate), so every update taken here can
    // be applied.
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

    const QDateTime &ReleaseDate() const { return m_releaseDate; }

private:
    QDateTime m_releaseDate;
};

// The pending row of a received update in s_update_log (number 1, the user, the journal's file,
// applied 'N', received now, its release date, the centre dc or null) and the run's flag
// RECEIVE_DICT_UPDATER, never written back to the INI file.
void RecordReceivedUpdate(qint64 impFileId, const QDateTime &releaseDate, const QString &dc = {});

} // namespace tarn
