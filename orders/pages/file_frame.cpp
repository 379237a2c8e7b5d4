/*
 * Shows up to four stored files of one document and saves a chosen one to disk. Open reads them
 * from the database into m_entries on its first call, and each package is found through the id of
 * its file, so files are read before packages. The save handler maps the clicked button back to
 * its entry and copies the stored file by id. An id of -1 stands for a missing file throughout and
 * keeps its button disabled.
 */
#include "file_frame.h"

#include "ui_file_frame.h"

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/system/file_utils.h>
#include <shell/viewers/file_viewer.h>

#include <QFileDialog>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString &fileFrameNoData()
{
    static const QString text = u"<нет данных>"_s;
    return text;
}

// A filter of "description|pattern" pairs as the file dialog takes it.
static QString fileFrameFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    // Takes the parts two at a time; an odd last part without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = u'(' + parts.at(i + 1) + u')';
        const QString &description = parts.at(i);
        // "Файлы *.dbf|*.dbf" becomes "Файлы *.dbf (*.dbf)", while "Все файлы (*.*)" already ends
        // with its pattern and stays as it is. Qt reads the patterns from the parentheses.
        filters.append(description.endsWith(pattern) ? description : description + u' ' + pattern);
    }
    return filters.join(u";;"_s);
}

TFileFrame::TFileFrame(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TFileFrame>())
{
    ui->setupUi(RzPanel1());
    m_saveDialog = new QFileDialog(this);
    m_saveDialog->setObjectName(u"SD"_s);
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setOption(QFileDialog::DontUseNativeDialog);
    for (QPushButton *button :
         {ui->btnSaveAsFile, ui->btnSaveAsPacket, ui->btnSaveAsAnsFile, ui->btnSaveAsAnsPacket})
        connect(button, &QPushButton::clicked, this,
                [this, button] { btnSaveAsFileClick(button); });
}

TFileFrame::~TFileFrame() = default;

bool TFileFrame::AppliesToDocType(TDocType docKind)
{
    return docKind != TDocType::dtPattern;
}

TFileFrame::TFileEntry TFileFrame::readEntry(const QString &sql, const QVariantMap &args)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    TFileEntry entry;
    // Only the first row counts. An empty result keeps the default id of -1 and gets the
    // placeholder as its name.
    if (!query.IsEmpty())
        entry = {query.GetValue(u"file_id"_s).toLongLong(), query.GetStr(u"file_name"_s)};
    else
        entry.Name = fileFrameNoData();
    query.Close();
    return entry;
}

void TFileFrame::readEntries(int docId)
{
    const QVariantMap doc{{u"doc_id"_s, docId}};
    // The package a file came in or went out with; none without the file.
    const auto packageOf = [](const TFileEntry &file, const QString &sql) {
        // Without a file there is no id to search by, so the query is skipped.
        return file.FileId < 0 ? TFileEntry{-1, fileFrameNoData()}
                               : readEntry(sql, {{u"file_id"_s, file.FileId}});
    };
    m_entries[feFile] = readEntry(
        u"select df.file_id, f.file_name from files f, doc_file df where df.doc_id = :doc_id "
        "and df.file_id = f.file_id and df.relation_type in ('ORDER_DBF', 'ORDER_XML')"_s,
        doc);
    // file1_id is the package and file2_id the file in it. The alias is needed because readEntry
    // looks for a column named file_id.
    m_entries[fePacket] = packageOf(
        m_entries[feFile], u"select ff.file1_id as file_id, f.file_name from files f, file_file ff "
                           "where ff.file2_id = :file_id and ff.file1_id = f.file_id "
                           "and ff.file_file_rel_type = 'PED'"_s);
    m_entries[feAnsFile] = readEntry(
        u"select df.file_id, f.file_name from files f, doc_file df where df.doc_id = :doc_id "
        "and df.file_id = f.file_id and df.relation_type = 'ANS_ORDER'"_s,
        doc);
    // The answer's package is found through the import tables, not through file_file as for the
    // sent one.
    m_entries[feAnsPacket] =
        packageOf(m_entries[feAnsFile],
                  u"select f.file_id, f.file_name from files f, imp_files imf, imp_packages impa "
                  "where imf.file_id = :file_id and imf.package_id = impa.package_id "
                  "and impa.file_id = f.file_id"_s);
}

void TFileFrame::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"Файлы"_s);
    // A repeated call renews the id and caption but keeps the entries already read.
    if (m_loaded)
        return;
    readEntries(docId);
    // Set only after reading, so if a query throws, the next Open tries again.
    m_loaded = true;
    // The rows must stand in the order of TEntry, because the loop uses one index for both arrays.
    const std::array<std::pair<QLineEdit *, QPushButton *>, 4> rows{{
        {ui->edFileName, ui->btnSaveAsFile},
        {ui->edPacketName, ui->btnSaveAsPacket},
        {ui->edAnsFile, ui->btnSaveAsAnsFile},
        {ui->edAnsPacket, ui->btnSaveAsAnsPacket},
    }};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].first->setText(m_entries[i].Name);
        rows[i].second->setEnabled(m_entries[i].FileId != -1);
    }
}

void TFileFrame::Save() {}

quint8 TFileFrame::SyntaxCheck(int)
{
    return 0;
}

bool TFileFrame::IsModified() const
{
    return false;
}

void TFileFrame::btnSaveAsFileClick(QPushButton *button)
{
    // Also the entry for btnSaveAsFile, which has no branch of its own.
    TEntry entry = feFile;
    if (button == ui->btnSaveAsPacket)
        entry = fePacket;
    else if (button == ui->btnSaveAsAnsFile)
        entry = feAnsFile;
    else if (button == ui->btnSaveAsAnsPacket)
        entry = feAnsPacket;
    const TFileEntry &file = m_entries[entry];
    // The method is public, so it can be called for an entry whose button is disabled.
    if (file.FileId < 0)
        return;
    // A missing Tag property converts to 0 and so gets the *.dbf filter, like any value but 2.
    const QString own = button->property("Tag").toInt() == 2
                            ? u"Зашифрованные файлы (*.cry)|*.cry"_s
                            : u"Файлы *.dbf|*.dbf"_s;
    m_saveDialog->setNameFilter(fileFrameFilter(own + u"|Все файлы (*.*)|*.*"_s));
    m_saveDialog->setDirectory(LastUserFolder(TUserFolder::SavedFiles));
    m_saveDialog->selectFile(PlainFileName(file.Name));
    if (m_saveDialog->exec() != QDialog::Accepted || m_saveDialog->selectedFiles().isEmpty())
        return;
    const QString target = m_saveDialog->selectedFiles().constFirst();
    // A cancelled dialog leaves the remembered folder alone; an accepted one changes it before the
    // file is written.
    RememberLastUserFolder(target, TUserFolder::SavedFiles);
    SaveStoredFileWithProgress(file.FileId, target);
}

} // namespace tarn
