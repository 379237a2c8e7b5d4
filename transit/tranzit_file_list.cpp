/*
 * Keeps a document's attached files as a list in memory and shows it in a grid. Load reads the
 * stored files, while additions and deletions change only the list until SaveList writes them to
 * the database. An added file has id 0 and lives as a private copy until SaveCommitted gives it
 * its stored id. Opening and saving to disk work for both kinds of row.
 */
#include "tranzit_file_list.h"

#include "ui_tranzit_file_list.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <shell/viewers/file_viewer.h>
#include <ui/dialogs/file_dialogs.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTranzitFileList::TTranzitFileList(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTranzitFileList>())
{
    ui->setupUi(this);
    ui->grid->horizontalHeader()->setStretchLastSection(true);
    // The list does not choose files itself: the button only emits addRequested, and files come in
    // through AddFile.
    connect(ui->bt_Add, &QPushButton::clicked, this, &TTranzitFileList::addRequested);
    connect(ui->bt_Del, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    connect(ui->bt_Open, &QPushButton::clicked, this, [this] { OpenCurrent(); });
    connect(ui->bt_Save, &QPushButton::clicked, this, [this] { askSaveTarget(); });
    connect(ui->grid, &QTableWidget::cellDoubleClicked, this, [this] { OpenCurrent(); });
    updateButtons();
}

TTranzitFileList::~TTranzitFileList() = default;

void TTranzitFileList::SetTitle(const QString &title)
{
    ui->grid->setHorizontalHeaderLabels({title});
}

// Names are compared without regard to case. The counter goes before the last dot of the name
// tried last, so digits pile up: "a.txt" becomes "a1.txt", and if that is taken too, "a12.txt". A
// name without a dot gets the number at its end. Each try is longer than the one before, so the
// loop ends.
QString TTranzitFileList::UniqueName(const QStringList &names, const QString &name)
{
    QString current = name;
    int counter = 0;
    const auto taken = [&names](const QString &candidate) {
        return std::any_of(names.cbegin(), names.cend(), [&candidate](const QString &listed) {
            return listed.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    while (taken(current)) {
        ++counter;
        const QString number = QString::number(counter);
        const qsizetype dot = current.lastIndexOf(u'.');
        current = dot < 0 ? QString(current + number)
                          : QString(current.left(dot) + number + current.mid(dot));
    }
    return current;
}

// Drops unsaved additions and deletions. Resetting m_work also removes the private copies, so rows
// pointing at them are cleared first.
void TTranzitFileList::Load(int docId, const QString &relation, int tranzitDocId)
{
    m_rows.clear();
    m_deleted.clear();
    m_stored.clear();
    m_work.reset();
    // The version's send list holds the files prepared for sending, which may have lost
    // their document link.
    QString sql = u"select f.file_id, f.file_name, f.file_type from files f where f.file_id in "
                  "(select file_id from doc_file where relation_type = :relation and "
                  "doc_id = :doc_id"_s;
    QVariantMap args{{u"relation"_s, relation}, {u"doc_id"_s, docId}};
    // The union lists a file once even when both the document link and the send list hold it.
    // Without a version id only the document's links count. The bracket opened above is closed
    // after this block.
    if (tranzitDocId > 0) {
        sql += u" union select file_id from tranzit_files_dtl where tranzit_doc_id = :trz"_s;
        args.insert(u"trz"_s, tranzitDocId);
    }
    sql += u") order by f.file_id"_s;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    while (!query.Eof()) {
        m_rows.push_back({query.GetValue(u"file_id"_s).toLongLong(),
                          query.GetStr(u"file_name"_s), query.GetStr(u"file_type"_s), {}});
        query.Next();
    }
    query.Close();
    m_modified = false;
    showRows();
}

QStringList TTranzitFileList::Names() const
{
    QStringList names;
    for (const TRow &row : m_rows)
        names.append(row.Name);
    return names;
}

// Created on first need and kept until the next Load or the end of the list; QTemporaryDir deletes
// it with its contents.
QString TTranzitFileList::privateFolder()
{
    if (!m_work) {
        QDir().mkpath(ProgramTempDir());
        m_work = std::make_unique<QTemporaryDir>(ProgramTempDir() + u"/trzfiles-XXXXXX"_s);
        if (!m_work->isValid())
            throw EFileError(u"Не удалось создать временную папку: %1"_s.arg(m_work->errorString()));
    }
    return m_work->path();
}

// Copies the file at once, so later changes to the user's original do not reach the list. Returns
// false with the list unchanged when the user declines the new name or the copy fails.
bool TTranzitFileList::AddFile(const QString &path, const QString &fileType,
                               const QString &listedName)
{
    const QString wanted = listedName.isEmpty() ? QFileInfo(path).fileName() : listedName;
    const QString name = UniqueName(Names(), wanted);
    if (name != wanted &&
        !AskYes(u"Список файлов уже содержит файл «%1».\rДобавление файлов с одинаковыми "
                "именами не допускается\rВключить данный файл в список под именем «%2»?"_s
                    .arg(wanted, name),
                this))
        return false;
    // Each added file in a folder of its own: names differ only in case at most.
    const QString folder = privateFolder() + u'/' + QString::number(m_rows.size());
    QDir().mkpath(folder);
    const QString copy = folder + u'/' + name;
    if (!QFile::copy(path, copy)) {
        ShowWarning(u"Не удалось прочитать файл %1"_s.arg(path), this);
        return false;
    }
    // Id 0 marks the row as not yet stored; SaveList looks for it.
    m_rows.push_back({0, name, fileType, copy});
    m_modified = true;
    showRows();
    SetCurrentRow(int(m_rows.size()) - 1);
    Q_EMIT changed();
    return true;
}

bool TTranzitFileList::DeleteCurrent()
{
    const int row = CurrentRow();
    if (row < 0 || m_readOnly || !AskYes(u"Удалять присоединенный файл?"_s, this))
        return false;
    // Only a stored file needs work in the database later. A row added since the last save just
    // leaves the list.
    if (m_rows[size_t(row)].FileId > 0)
        m_deleted.push_back(m_rows[size_t(row)].FileId);
    m_rows.erase(m_rows.begin() + row);
    m_modified = true;
    showRows();
    Q_EMIT changed();
    return true;
}

// The row's file (stored, or the private copy of one added) written into folder under its
// plain name. Touches no widget: a viewer's worker calls it.
static QString tranzitFileListExtract(const TTranzitFileList::TRow &file, const QString &folder)
{
    QString plain = PlainFileName(file.Name);
    if (plain.isEmpty())
        plain = u"file"_s;
    const QString target = folder + u'/' + plain;
    if (file.FileId > 0) {
        SaveStoredFileAs(file.FileId, target);
    } else {
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        if (!QFile::copy(file.Source, target))
            throw EFileError(u"Не удалось записать файл %1"_s.arg(target));
    }
    // A copy takes over its source's permissions; this sets owner read and write whatever they
    // were.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Returns an empty string when no row is current.
QString TTranzitFileList::ExtractCurrent(const QString &folder) const
{
    const int row = CurrentRow();
    return row < 0 ? QString() : tranzitFileListExtract(m_rows[size_t(row)], folder);
}

// The row is captured by value, because the list may change or be reloaded while the worker is
// still writing the file.
void TTranzitFileList::OpenCurrent()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // Written on the viewer's worker into its folder, which goes with the viewer: a large file
    // holds no window.
    ShowFetchedFileInProgram(
        [file = m_rows[size_t(row)]](const QString &folder, const std::function<bool()> &) {
            return tranzitFileListExtract(file, folder);
        },
        m_rows[size_t(row)].Name);
}

// A file not yet stored is copied from its private copy; a stored one is fetched from the database
// with a progress display.
void TTranzitFileList::SaveCurrentAs(const QString &target)
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TRow &file = m_rows[size_t(row)];
    if (file.FileId <= 0) {
        QFile::remove(target);
        if (!QFile::copy(file.Source, target))
            throw EFileError(u"Не удалось записать файл %1"_s.arg(target));
        return;
    }
    SaveStoredFileWithProgress(file.FileId, target, true);
}

void TTranzitFileList::askSaveTarget()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // An empty answer means that no target was chosen.
    const QString target = AskSaveFileAs(this, m_rows[size_t(row)].Name);
    if (!target.isEmpty())
        SaveCurrentAs(target);
}

// Every place that holds a stored file by its id.
static constexpr std::pair<const char16_t *, const char16_t *> kFileHolders[] = {
    {u"doc_file", u"file_id"},         {u"tranzit_files_dtl", u"file_id"},
    {u"file_file", u"file1_id"},       {u"file_file", u"file2_id"},
    {u"imp_files", u"file_id"},        {u"imp_packages", u"file_id"},
    {u"pg_exports", u"file_id"},       {u"tranzit_doc_agr_sell", u"file_id"},
    {u"trzt_subscrlist", u"file_id"},
};

// A stored file removed from the list goes with its links, unless something else (another
// document, another version's send list, a letter, an import) still holds it.
void TTranzitFileList::deleteUnlinkedFile(qint64 fileId)
{
    const QVariantMap key{{u"file_id"_s, fileId}};
    // The first holder found ends the check and keeps the file. The table and column names come
    // from the constant list above, and only the id is bound.
    for (const auto &[table, column] : kFileHolders) {
        const QString sql = u"select count(*) from %1 where %2 = :file_id"_s.arg(
            QString::fromUtf16(table), QString::fromUtf16(column));
        if (GetSQLValueFmt(sql, key).toInt() > 0)
            return;
    }
    // Reached only when every count was zero.
    ExecSQLFmt(u"delete from files_arh where file_id = :file_id"_s, key);
    ExecSQLFmt(u"delete from files where file_id = :file_id"_s, key);
}

// Leaves m_rows and m_deleted as they are and collects the new ids in m_stored, in row order. If
// the save fails, the rows still count as new and it can be run again.
std::vector<qint64> TTranzitFileList::SaveList(int docId, const QString &relation)
{
    // Ids left from an earlier, uncommitted attempt must not be handed out to rows.
    m_stored.clear();
    for (const TRow &row : m_rows) {
        if (row.FileId > 0)
            continue;
        const qint64 id = AddToFiles(row.Source, row.FileType, false, true);
        ExecSQLFmt(u"insert into doc_file (doc_id, relation_type, file_id) "
                   "values (:doc_id, :relation, :file_id)"_s,
                   {{u"doc_id"_s, docId}, {u"relation"_s, relation}, {u"file_id"_s, id}});
        m_stored.push_back(id);
    }
    for (const qint64 id : m_deleted) {
        const QVariantMap args{{u"doc_id"_s, docId}, {u"file_id"_s, id}};
        // This document's own links go first, in doc_file under any relation and in the send lists
        // of all its versions, so that deleteUnlinkedFile counts only what others hold.
        ExecSQLFmt(u"delete from doc_file where doc_id = :doc_id and file_id = :file_id"_s, args);
        ExecSQLFmt(u"delete from tranzit_files_dtl where file_id = :file_id and tranzit_doc_id "
                   "in (select tranzit_doc_id from tranzit_docs where doc_id = :doc_id)"_s,
                   args);
        deleteUnlinkedFile(id);
    }
    return m_stored;
}

// Hands the new ids to the unsaved rows in the order SaveList met them: rows 7, 0, 0 with stored
// ids 21, 22 become 7, 21, 22. The list must therefore not change between the two calls.
void TTranzitFileList::SaveCommitted()
{
    size_t next = 0;
    for (TRow &row : m_rows) {
        if (row.FileId > 0 || next >= m_stored.size())
            continue;
        row.FileId = m_stored[next++];
        // From now on the file is read from the store, so the private copy is no longer referred
        // to.
        row.Source.clear();
    }
    m_stored.clear();
    m_deleted.clear();
    m_modified = false;
}

// The grid can be out of step with m_rows for a moment, as between an erase and showRows, so its
// row is checked against the vector; -1 means none.
int TTranzitFileList::CurrentRow() const
{
    const int row = ui->grid->currentRow();
    return row >= 0 && row < int(m_rows.size()) ? row : -1;
}

void TTranzitFileList::SetCurrentRow(int row)
{
    ui->grid->setCurrentCell(row, 0);
}

void TTranzitFileList::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateButtons();
}

void TTranzitFileList::SetAddAllowed(bool allowed)
{
    m_addAllowed = allowed;
    updateButtons();
}

// Rebuilds all rows from m_rows. setItem takes ownership of the new item and deletes the one it
// replaces.
void TTranzitFileList::showRows()
{
    ui->grid->setRowCount(int(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto *item = new QTableWidgetItem(m_rows[i].Name);
        // Without the editable flag, a name cannot be typed over in the grid.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        ui->grid->setItem(int(i), 0, item);
    }
    if (!m_rows.empty() && CurrentRow() < 0)
        SetCurrentRow(0);
    updateButtons();
}

// Opening and saving to disk stay possible in a read-only list; adding needs both a writable list
// and the owner's permission.
void TTranzitFileList::updateButtons()
{
    const bool any = !m_rows.empty();
    ui->bt_Del->setEnabled(any && !m_readOnly);
    ui->bt_Open->setEnabled(any);
    ui->bt_Save->setEnabled(any);
    ui->bt_Add->setEnabled(!m_readOnly && m_addAllowed);
}

} // namespace tarn
