/*
 * Finds the stored file of a file document and the package linked to it, shows both names and
 * writes either one to a path the user picks. Open fills m_entries, which the buttons and
 * SaveEntryAs then read, so it has to run first. A FileId of -1 marks a missing entry and blocks
 * both the dialog and the saving. The page holds nothing editable, which is why Save is empty and
 * IsModified is false.
 */
#include "file_files_frame.h"

#include "tranzit_file_list.h"
#include "ui_file_files_frame.h"

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <shell/viewers/file_viewer.h>
#include <ui/dialogs/file_dialogs.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFileFilesFrame::TFileFilesFrame(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TFileFilesFrame>())
{
    ui->setupUi(RzPanel1());
    connect(ui->btnSaveAsFile, &QPushButton::clicked, this, [this] { askSaveTarget(feFile); });
    connect(ui->btnSaveAsPacket, &QPushButton::clicked, this,
            [this] { askSaveTarget(fePacket); });
}

TFileFilesFrame::~TFileFilesFrame() = default;

bool TFileFilesFrame::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtFiles;
}

// The first row of the statement as an entry; "<нет данных>" when there is none.
static TFileFilesFrame::TFileEntry fileFilesEntry(const QString &sql, const QVariantMap &args)
{
    // The statement has to return columns named file_id and file_name, hence the alias in the
    // package query. Only the first row is used.
    TFileFilesFrame::TFileEntry entry{-1, u"<нет данных>"_s};
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    if (!query.IsEmpty())
        entry = {query.GetValue(u"file_id"_s).toLongLong(), query.GetStr(u"file_name"_s)};
    query.Close();
    return entry;
}

void TFileFilesFrame::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"Файлы"_s);
    // With several linked files the lowest file_id wins, so reopening the document shows the same
    // one.
    m_entries[feFile] = fileFilesEntry(
        u"select f.file_id, f.file_name from doc_file df inner join files f "
        "on df.file_id = f.file_id where df.doc_id = :d and df.relation_type = 'FILES' "
        "order by f.file_id"_s,
        {{u"d"_s, docId}});
    // The package is reached through the file, so without a file the second query is not run. In a
    // 'PED' row file2_id is the file and file1_id its package: the pair 40, 41 makes 40 the
    // package of file 41.
    m_entries[fePacket] = m_entries[feFile].FileId < 0
                              ? TFileEntry{-1, u"<нет данных>"_s}
                              : fileFilesEntry(u"select ff.file1_id as file_id, f.file_name "
                                               "from files f, file_file ff where ff.file2_id = "
                                               ":f and ff.file1_id = f.file_id and "
                                               "ff.file_file_rel_type = 'PED'"_s,
                                               {{u"f"_s, m_entries[feFile].FileId}});
    ui->edFileName->setText(m_entries[feFile].Name);
    ui->edPacketName->setText(m_entries[fePacket].Name);
    ui->btnSaveAsFile->setEnabled(m_entries[feFile].FileId > 0);
    ui->btnSaveAsPacket->setEnabled(m_entries[fePacket].FileId > 0);
}

void TFileFilesFrame::Save() {}

quint8 TFileFilesFrame::SyntaxCheck(int)
{
    return 0;
}

bool TFileFilesFrame::IsModified() const
{
    return false;
}

void TFileFilesFrame::SaveEntryAs(TEntry entry, const QString &target) const
{
    // Checked here as well as in askSaveTarget, because this method is public and can be called
    // without the dialog.
    if (m_entries[size_t(entry)].FileId > 0)
        SaveStoredFileWithProgress(m_entries[size_t(entry)].FileId, target, true);
}

void TFileFilesFrame::askSaveTarget(TEntry entry)
{
    if (m_entries[size_t(entry)].FileId <= 0)
        return;
    const QString target = AskSaveFileAs(this, m_entries[size_t(entry)].Name);
    // An empty target means that no path was chosen, and nothing is written.
    if (!target.isEmpty())
        SaveEntryAs(entry, target);
}

} // namespace tarn
