/*
 * Lists the versions of a transit document that have a covering letter and offers up to three
 * letters for the selected one. Open calls readLetters, which loads the rows and then parses each
 * stored WINF.XML to find its row and its slot. Selecting a grid row runs showCurrent, which fills
 * the name fields and enables the buttons from that row's slots. Grid row numbers are indexes into
 * m_rows, so the two have to keep the same order. Viewing and saving work on the current row and
 * do nothing when its slot is empty.
 */
#include "file_tranzit_page.h"

#include "tranzit_file_list.h"
#include "ui_file_tranzit_page.h"

#include <documents/filestore/file_store.h>
#include <documents/lookups/stored_templates.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <shell/viewers/file_viewer.h>
#include <ui/dialogs/file_dialogs.h>
#include <xml/print/html_preview_services.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The covering letters' print form.
static constexpr int kLetterPrintForm = 4000;

TfrmFileTranzit::TfrmFileTranzit(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmFileTranzit>())
{
    ui->setupUi(RzPanel1());
    ui->grdLetters->horizontalHeader()->setStretchLastSection(true);
    // The three arrays follow the order of TLetter, so one index picks the name field, the buttons
    // and the slot in TLetterRow::Letters. A new letter kind has to be added to all of them at the
    // same position.
    m_names = {ui->edNamePTed, ui->edNamePTedQVT, ui->edNamePTedReciv};
    m_views = {ui->btViewPTed, ui->btViewPTedQVT, ui->btViewPTedReciv};
    m_saves = {ui->btSavePTed, ui->btSavePTedQVT, ui->btSavePTedReciv};
    for (int i = 0; i < 3; ++i) {
        const auto letter = TLetter(i);
        connect(m_views[size_t(i)], &QPushButton::clicked, this,
                [this, letter] { ViewLetter(letter); });
        connect(m_saves[size_t(i)], &QPushButton::clicked, this,
                [this, letter] { askSaveTarget(letter); });
    }
    connect(ui->grdLetters, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
}

TfrmFileTranzit::~TfrmFileTranzit()
{
    if (!m_letterFolder.isEmpty())
        QDir(m_letterFolder).removeRecursively();
}

bool TfrmFileTranzit::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

qint64 TfrmFileTranzit::PackageOfLetter(qint64 letterFileId)
{
    // The letter is file2_id of a 'PED' pair and its package file1_id. The import tables are asked
    // only when that pair gives no positive id, and a failure of both comes back as -1.
    const QVariantMap args{{u"f"_s, letterFileId}};
    QVariant id = GetSQLValueFmt(u"select file1_id from file_file where file_file_rel_type = "
                                 "'PED' and file2_id = :f"_s,
                                 args);
    if (id.isNull() || id.toLongLong() <= 0)
        id = GetSQLValueFmt(u"select pg.file_id from imp_files imf inner join imp_packages pg "
                            "on imf.package_id = pg.package_id where imf.file_id = :f"_s,
                            args);
    return id.isNull() || id.toLongLong() <= 0 ? -1 : id.toLongLong();
}

void TfrmFileTranzit::readLetters(int docId)
{
    m_rows.clear();
    {
        TQuerySlot slot;
        // The ascending order puts the highest tranzit_doc_id last, which is the row Open selects.
        TQVTQuery &rows = slot.Open(
            u"select tranzit_doc_id, letter_guid, originator_code, orig_conf_send_time, "
            "recipient_deliv_time from tranzit_docs where doc_id = :d and letter_guid is not null "
            "order by tranzit_doc_id"_s,
            {{u"d"_s, docId}});
        while (!rows.Eof()) {
            TLetterRow row;
            row.TranzitDocId = rows.GetValue(u"tranzit_doc_id"_s).toInt();
            row.LetterGuid = rows.GetStr(u"letter_guid"_s);
            row.OriginatorCode = rows.GetStr(u"originator_code"_s);
            row.SendDate = rows.GetValue(u"orig_conf_send_time"_s).toDateTime();
            row.RecivDate = rows.GetValue(u"recipient_deliv_time"_s).toDateTime();
            m_rows.push_back(row);
            rows.Next();
        }
        rows.Close();
    }
    std::vector<qint64> letterIds;
    {
        TQuerySlot slot;
        // Letters come in file_id order, so when two of them fit the same row and slot, the later
        // one replaces the earlier.
        TQVTQuery &files = slot.Open(
            u"select df.file_id from doc_file df inner join files f on df.file_id = f.file_id "
            "where upper(f.file_name) = 'WINF.XML' and df.doc_id = :d order by df.file_id"_s,
            {{u"d"_s, docId}});
        while (!files.Eof()) {
            letterIds.push_back(files.GetValue(u"file_id"_s).toLongLong());
            files.Next();
        }
        files.Close();
    }
    if (letterIds.empty() || m_rows.empty())
        return;
    // A folder of this page's own: nothing of another page or run is read. The letters are
    // only read there, so each goes once it has been.
    if (m_letterFolder.isEmpty())
        m_letterFolder = CreatePrivateTempDir(u"temptrzdoc"_s);
    for (const qint64 letterId : letterIds) {
        const QString file = m_letterFolder + u'/' + QString::number(letterId) + u".xml"_s;
        // Declared before the loading so that the continue statements below also remove the copy.
        // The parser object is declared after it and is therefore destroyed first.
        const auto drop = qScopeGuard([&file] { QFile::remove(file); });
        TXMLDocHelper letter;
        letter.SetValidateOnParse(false);
        try {
            SaveStoredFileAs(letterId, file);
            if (!letter.LoadFromFile(file, false))
                continue; // a letter that does not parse matches no row
        } catch (const Exception &) {
            // One letter that cannot be read out of the store is skipped, and the others are still
            // assigned.
            continue;
        }
        const TXMLNode root = letter.GetDocumentElement();
        const TXMLNode marks = letter.FindNode(root, u"SERVICE_MARKS"_s, false, 1);
        // Both the letter's id and the delivery time are looked up under this node, so a letter
        // without it cannot be matched.
        if (marks.IsNull())
            continue;
        const TXMLNode idNode = letter.FindNode(marks, u"LETTER_ID"_s, false, 1);
        const QString letterGuid = idNode.IsNull() ? QString() : idNode.Text().trimmed();
        const QString state = TXMLDocHelper::GetAttribute(root, u"STATE"_s);
        // The mere presence of the element counts, not its text.
        const bool delivered = !letter.FindNode(marks, u"RECIPIENT_DELIV_TIME"_s, false, 1).IsNull();
        TLetter kind;
        // The state alone is not enough for a receipt: QVT_TO_ORIG without a delivery time goes to
        // lQvtReceipt, and with one to lRecipientReceipt. RECIP_TO_QVT counts only with a delivery
        // time; without it the letter is left out, as is one with an unlisted state.
        if (state == u"QVT_TO_RECIP"_s || state == u"ORIG_TO_QVT"_s)
            kind = lPackage;
        else if (state == u"QVT_TO_ORIG"_s && !delivered)
            kind = lQvtReceipt;
        else if ((state == u"QVT_TO_ORIG"_s || state == u"RECIP_TO_QVT"_s) && delivered)
            kind = lRecipientReceipt;
        else
            continue;
        for (TLetterRow &row : m_rows) {
            // A letter without an id must not match a row whose guid is an empty string. The loop
            // does not stop at the first match, so rows that share a guid each get the letter.
            if (letterGuid.isEmpty() || row.LetterGuid != letterGuid)
                continue;
            TLetterRef &ref = row.Letters[size_t(kind)];
            // The letter id is what marks the slot as filled. The package id may stay -1 beside
            // it, and the letter can still be viewed and saved.
            ref.LetterFileId = letterId;
            ref.PackageFileId = PackageOfLetter(letterId);
            // A letter whose package is unknown (a receipt read before packages were kept)
            // shows its own name rather than a bare -1.
            ref.Name = ref.PackageFileId > 0
                           ? QFileInfo(GetStoredFileName(ref.PackageFileId)).completeBaseName()
                           : GetStoredFileName(letterId);
        }
    }
}

void TfrmFileTranzit::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"Файлы"_s);
    // The rows are replaced before the grid is resized, because resizing can move the current cell
    // and so run showCurrent, which reads m_rows.
    readLetters(docId);
    ui->grdLetters->setRowCount(int(m_rows.size()));
    const auto item = [](const QString &text) {
        auto *cell = new QTableWidgetItem(text);
        // Leaving out Qt::ItemIsEditable keeps the cells from being edited in place.
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return cell;
    };
    const auto when = [](const QDateTime &time) {
        return time.isValid() ? time.toString(u"dd.MM.yyyy hh:mm:ss"_s) : QString();
    };
    for (size_t i = 0; i < m_rows.size(); ++i) {
        ui->grdLetters->setItem(int(i), 0, item(m_rows[i].OriginatorCode));
        ui->grdLetters->setItem(int(i), 1, item(when(m_rows[i].SendDate)));
        ui->grdLetters->setItem(int(i), 2, item(when(m_rows[i].RecivDate)));
    }
    // The letters are listed for the untyped documents and their two siblings only.
    const int descriptor = GetOrderDescId(docId);
    ui->pnLetters->setVisible(descriptor == 85 || descriptor == 86 || descriptor == 87);
    if (!m_rows.empty())
        SetCurrentRow(int(m_rows.size()) - 1);
    // Called directly because the grid signals only a change of the current cell. Reopening with
    // the same number of rows may change nothing there, and with no rows the fields still have to
    // be cleared.
    showCurrent();
}

void TfrmFileTranzit::Save() {}

quint8 TfrmFileTranzit::SyntaxCheck(int)
{
    return 0;
}

bool TfrmFileTranzit::IsModified() const
{
    return false;
}

int TfrmFileTranzit::CurrentRow() const
{
    const int row = ui->grdLetters->currentRow();
    // The check against m_rows covers the moment when the grid still has more rows than the new
    // list. Callers may index m_rows with any result other than -1.
    return row >= 0 && row < int(m_rows.size()) ? row : -1;
}

void TfrmFileTranzit::SetCurrentRow(int row)
{
    ui->grdLetters->setCurrentCell(row, 0);
}

void TfrmFileTranzit::showCurrent()
{
    const int row = CurrentRow();
    for (size_t i = 0; i < 3; ++i) {
        // Without a current row the pointer stays null, which empties the three names and disables
        // their buttons.
        const TLetterRef *ref = row < 0 ? nullptr : &m_rows[size_t(row)].Letters[i];
        const bool set = ref && ref->LetterFileId > 0;
        m_names[i]->setText(set ? ref->Name : QString());
        m_views[i]->setEnabled(set);
        m_saves[i]->setEnabled(set);
    }
}

void TfrmFileTranzit::ViewLetter(TLetter letter)
{
    const int row = CurrentRow();
    if (row < 0 || m_rows[size_t(row)].Letters[size_t(letter)].LetterFileId <= 0)
        return;
    // Checked before anything is written to disk, so a missing preview module leaves no folder
    // behind.
    const auto &show = HTMLPreviewServices().ShowHTMLPreview;
    if (!show)
        throw EInfoException(u"Просмотр HTML недоступен: модуль просмотра не установлен."_s);
    // The letter may be a decrypted one: it is kept only while the modal preview shows it (a
    // killed session's folder goes with its run's folder at the next start).
    const QString folder = CreatePrivateTempDir(u"trzletter"_s);
    // Set up before the files are written, so the folder also goes when storing the letter,
    // fetching the template or the preview throws.
    const auto removeFolder = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
    const QString xml = folder + u"/WINF.XML"_s;
    const QString xsl = folder + u"/letter.xsl"_s;
    SaveStoredFileAs(m_rows[size_t(row)].Letters[size_t(letter)].LetterFileId, xml);
    SavePrintFormTemplate(kLetterPrintForm, xsl);
    show(xml, xsl, true, u"&d&b&bСтр. &p из &P"_s);
}

void TfrmFileTranzit::SaveLetterAs(TLetter letter, const QString &target)
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TLetterRef &ref = m_rows[size_t(row)].Letters[size_t(letter)];
    // Only the package letter is exchanged for its package: letter 12 with package 30 saves file
    // 30, and with an unknown package it saves file 12. A receipt is saved as the letter itself
    // even when its package is known.
    const qint64 fileId = letter == lPackage && ref.PackageFileId > 0 ? ref.PackageFileId
                                                                        : ref.LetterFileId;
    if (fileId <= 0)
        return;
    SaveStoredFileWithProgress(fileId, target, true);
}

void TfrmFileTranzit::askSaveTarget(TLetter letter)
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TLetterRef &ref = m_rows[size_t(row)].Letters[size_t(letter)];
    QString name = u"Winf.xml"_s;
    // This condition has to stay the same as the choice in SaveLetterAs, or the suggested name
    // would belong to a different file. A package letter without a known package is offered as
    // "Winf.xml", like the receipts.
    if (letter == lPackage && ref.PackageFileId > 0)
        name = PlainFileName(GetStoredFileName(ref.PackageFileId));
    const QString target = AskSaveFileAs(this, name);
    if (!target.isEmpty())
        SaveLetterAs(letter, target);
}

} // namespace tarn
