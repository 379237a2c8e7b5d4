/*
 * Lets the user pick how a document is converted on saving and which file it goes to. The
 * constructor fills the list from the database, and each row carries its id and extension as item
 * data, so later steps read the current row instead of querying again. The name edit holds the
 * file name: typing, the save dialog and a change of row all write there, and the check made on OK
 * reads it from there. ChooseTransformation drives the whole and goes straight to the save dialog
 * when no transform is stored.
 */
#include "transformation_dialog.h"

#include "file_dialogs.h"
#include "ui_transformation_dialog.h"

#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>

#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kTransformIdRole = Qt::UserRole;
static constexpr int kTransformExtRole = Qt::UserRole + 1;

// The save dialog of a result with extension ext, starting at fileName.
static bool transformAskSaveName(QWidget *parent, const QString &ext, QString &fileName)
{
    TabSaveDialog dialog(parent);
    dialog.setWindowTitle(u"Сохранение документа"_s);
    // A name typed without an extension gets this one; ext "xml" also makes the first filter "xml
    // - файлы (*.xml)".
    dialog.setDefaultSuffix(ext);
    dialog.setNameFilters({u"%1 - файлы (*.%1)"_s.arg(ext), u"Все файлы (*.*)"_s});
    dialog.SetFolderKind(TUserFolder::SavedFiles);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (!dialog.Execute())
        return false;
    // Written only after the dialog was accepted, so a cancelled one leaves the caller's name as
    // it was.
    fileName = dialog.FileName();
    return !fileName.isEmpty();
}

TfrmTransformationDialog::TfrmTransformationDialog(const QString &docType, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmTransformationDialog>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Сохранить, используя преобразование"_s);
    // This row is added before the query's rows, so row 0 exists even when the table has nothing
    // for docType. TransformCount subtracts it again.
    auto *none = new QListWidgetItem(u"Без преобразований"_s, ui->lbTransformations);
    none->setData(kTransformIdRole, -1);
    none->setData(kTransformExtRole, u"xml"_s);
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(u"select transform_id, description, ext from transforms "
                                "where doc_type = :doc_type order by transform_id"_s,
                                {{u"doc_type"_s, docType}});
    PreScan(&rows);
    while (Scan(rows)) {
        auto *item = new QListWidgetItem(rows.GetStr(u"description"_s), ui->lbTransformations);
        item->setData(kTransformIdRole, rows.GetInt(u"transform_id"_s));
        // A blank extension becomes "xml" here, so Extension() has a suffix to append for every
        // row.
        const QString ext = rows.GetStr(u"ext"_s).trimmed();
        item->setData(kTransformExtRole, ext.isEmpty() ? u"xml"_s : ext);
    }
    // The row is selected before the signal is connected, so building the list does not run
    // lbTransformationsClick.
    ui->lbTransformations->setCurrentRow(0);
    connect(ui->lbTransformations, &QListWidget::currentRowChanged, this,
            [this] { lbTransformationsClick(); });
    connect(ui->btFileName, &QToolButton::clicked, this, [this] { btFileNameClick(); });
    FormCreate();
}

TfrmTransformationDialog::~TfrmTransformationDialog() = default;

int TfrmTransformationDialog::TransformCount() const
{
    return ui->lbTransformations->count() - 1;
}

int TfrmTransformationDialog::SelectedTransformId() const
{
    const QListWidgetItem *item = ui->lbTransformations->currentItem();
    return item ? item->data(kTransformIdRole).toInt() : -1;
}

QString TfrmTransformationDialog::FileName() const
{
    return ui->FNEdit->text();
}

QString TfrmTransformationDialog::Extension() const
{
    const QListWidgetItem *item = ui->lbTransformations->currentItem();
    return item ? item->data(kTransformExtRole).toString() : u"xml"_s;
}

void TfrmTransformationDialog::lbTransformationsClick()
{
    // The file's extension follows the result's.
    const QString name = ui->FNEdit->text();
    if (name.isEmpty())
        return;
    const QFileInfo info(name);
    // Only the last suffix is replaced and the folder is kept: "C:/out/order.v2.xml" with
    // extension "html" becomes "C:/out/order.v2.html".
    ui->FNEdit->setText(info.dir().filePath(info.completeBaseName() + u'.' + Extension()));
}

bool TfrmTransformationDialog::askFileName()
{
    QString name = ui->FNEdit->text();
    if (!transformAskSaveName(this, Extension(), name))
        return false;
    ui->FNEdit->setText(name);
    return true;
}

void TfrmTransformationDialog::btFileNameClick()
{
    askFileName();
}

bool TfrmTransformationDialog::fileNameAccepted()
{
    QString name = ui->FNEdit->text().trimmed();
    // A name that comes from the save dialog here is accepted as it stands, without the checks
    // below.
    if (name.isEmpty())
        return askFileName();
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one; it stays in the name and is refused below as a forbidden character.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        name = name.mid(1, name.size() - 2);
        ui->FNEdit->setText(name);
    }
    static const QString forbidden = u"<>\"[]|"_s;
    const bool badChar = std::any_of(name.cbegin(), name.cend(),
                                     [](QChar c) { return forbidden.contains(c); });
    if (badChar || QFileInfo(name).isDir()) {
        ShowWarning(u"Неверно указано имя файла"_s, ui->FNEdit);
        ui->FNEdit->setFocus();
        return false;
    }
    // The answer is the result: with "no" the dialog stays open and the name can still be edited.
    if (QFileInfo::exists(name))
        return AskYes(u"Файл «%1» уже существует.\rПерезаписать?"_s.arg(name), ui->FNEdit);
    return true;
}

// Both OK and cancel end in done(), so the check sits here and looks at result first: a cancel
// passes unchecked. Returning without the base call is what keeps the dialog open.
void TfrmTransformationDialog::done(int result)
{
    if (result == Accepted && !fileNameAccepted())
        return;
    TfrmBaseDialog::done(result);
}

bool ChooseTransformation(const QString &docType, QString &fileName, int &transformId,
                          QWidget *parent)
{
    // Cleared first, so a cancelled call leaves the caller an empty name; transformId is then left
    // untouched.
    fileName.clear();
    TfrmTransformationDialog dialog(docType, parent);
    // The dialog is built even when it will not be shown, because its constructor is what reads
    // the transforms and so gives the count.
    if (dialog.TransformCount() == 0) {
        QString name;
        if (!transformAskSaveName(parent, u"xml"_s, name))
            return false;
        fileName = name;
        transformId = -1;
        return true;
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fileName = dialog.FileName();
    transformId = dialog.SelectedTransformId();
    return true;
}

} // namespace tarn
