/*
 * Edits one stored XSL transform: its description, document type, extension, DOS flag and the
 * style sheet, which is held zipped in file_body. Most fields go through the binder, while the DOS
 * box and the file list are filled by hand when the form is shown. FormShow also gives a new row
 * its id and decides from is_system whether the row may be changed. Execute undoes that lock
 * afterwards, so one form object can serve several rows.
 */
#include "transform_item.h"

#include "ui_transform_item.h"

#include <documents/blob/blob_fields.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/dialogs/file_dialogs.h>

#include <QFileInfo>
#include <QFileIconProvider>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kFileFilter = u"XSL - файлы (*.xsl);;Все файлы (*)"_s;

TfrmDirectoryItemTransform::TfrmDirectoryItemTransform(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemTransform>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Преобразование"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edDescription, u"description"_s);
    source.BindControl(ui->edDocType, u"doc_type"_s);
    source.Bind(ui->edExt, u"EXT"_s);
    SetupCodeNameLookup(*ui->edDocType, u"doc_type"_s, u"description"_s, u"Типы документов"_s,
                        ui->edDocTypeName);
    // Narrows the document types to those with filtered = 1.
    ui->edDocType->SetSQLText(u"select * from doc_types where filtered = 1"_s);
    // DOS is stored as "Y"/"N".
    connect(ui->cbDos, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked comes from the user and not from setChecked, so FormShow can set the box without
        // putting the row into edit state.
        TDataSet *rows = DataSource().DataSet();
        if (rows && EnsureEditState(*rows))
            rows->FieldByName(u"DOS"_s).SetValue(checked ? u"Y"_s : u"N"_s);
    });
    connect(ui->btOpen, &QPushButton::clicked, this, &TfrmDirectoryItemTransform::btOpenClick);
    connect(ui->btSave, &QPushButton::clicked, this, &TfrmDirectoryItemTransform::btSaveClick);
    // Set before FormCreate, as in the plain editors.
    KeyFields = u"transform_id"_s;
    FormCreate();
}

TfrmDirectoryItemTransform::~TfrmDirectoryItemTransform() = default;

// A new transform's id is drawn when it is shown: the counter, never the largest id read
// when the window opened, so that two workstations do not take the same.
void TfrmDirectoryItemTransform::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    // The data set is dereferenced without a test, so it must be attached before the form is
    // shown.
    TDataSet &rows = *DataSource().DataSet();
    // The null test keeps an id already drawn if the form is shown again for the same new row.
    if (rows.State() == TDataSetState::Insert && rows.FieldByName(u"transform_id"_s).IsNull()) {
        rows.FieldByName(u"transform_id"_s).SetValue(DocCounters().NextId(u"transform_id"_s));
        rows.FieldByName(u"is_system"_s).SetValue(u"N"_s);
    }
    // A null or any value other than "Y" shows as unchecked.
    ui->cbDos->setChecked(rows.FieldByName(u"DOS"_s).AsString() == u"Y"_s);
    ShowFileInlist();
    // A row with no is_system value counts as the user's own and stays editable.
    const TField &system = rows.FieldByName(u"is_system"_s);
    const bool editable = system.IsNull() || system.AsString() == u"N"_s;
    setWindowTitle(editable ? u"Преобразование"_s : u"Преобразование [Только просмотр]"_s);
    setEditable(editable);
}

// The document type is made read-only instead of disabled. btSave is left out, so the style sheet
// of a view-only row can still be saved to a file.
void TfrmDirectoryItemTransform::setEditable(bool editable)
{
    for (QWidget *control : {static_cast<QWidget *>(ui->edDescription),
                             static_cast<QWidget *>(ui->edExt), static_cast<QWidget *>(ui->cbDos),
                             static_cast<QWidget *>(ui->btOpen)})
        control->setEnabled(editable);
    ui->edDocType->setReadOnly(!editable);
    SetControlLook(ui->edDocType, editable ? TControlLook::Editable : TControlLook::ReadOnly);
}

// FormClose: the controls are enabled again for the next row.
bool TfrmDirectoryItemTransform::Execute()
{
    // The guard runs on every way out of the base Execute, an exception included.
    const auto enable = qScopeGuard([this] { setEditable(true); });
    return TfrmDirectoryItemBase::Execute();
}

void TfrmDirectoryItemTransform::btOpenClick()
{
    TabOpenDialog dialog(this);
    dialog.setNameFilter(kFileFilter);
    if (!dialog.Execute() || dialog.FileName().isEmpty())
        return;
    // Edit state is asked for only after a file is chosen, so a cancelled dialog leaves the row
    // untouched.
    TDataSet &rows = *DataSource().DataSet();
    if (!EnsureEditState(rows))
        return;
    // Only the name is kept, without its folder: "C:/xsl/report.xsl" is stored as "report.xsl".
    rows.FieldByName(u"file_name"_s).SetValue(QFileInfo(dialog.FileName()).fileName());
    LoadBlobFromFileZipped(rows, dialog.FileName(), u"file_body"_s);
    ShowFileInlist();
}

void TfrmDirectoryItemTransform::btSaveClick()
{
    TDataSet &rows = *DataSource().DataSet();
    // With no style sheet stored there is nothing to write, so the dialog is not opened.
    if (rows.FieldByName(u"file_body"_s).AsBytes().isEmpty())
        return;
    TabSaveDialog dialog(this);
    dialog.setNameFilter(kFileFilter);
    dialog.selectFile(rows.FieldByName(u"file_name"_s).AsString());
    if (dialog.Execute() && !dialog.FileName().isEmpty())
        SaveZippedBlobToFile(rows, dialog.FileName(), u"file_body"_s);
}

void TfrmDirectoryItemTransform::ShowFileInlist()
{
    // Cleared before the tests below, so an entry from the previous row does not remain when this
    // one has no body.
    ui->lvFile->clear();
    const TDataSet *rows = DataSource().DataSet();
    if (!rows || rows->FieldByName(u"file_body"_s).AsBytes().isEmpty())
        return;
    QString name = rows->FieldByName(u"file_name"_s).AsString();
    if (name.isEmpty())
        name = u"transform.xsl"_s;
    // The list widget takes ownership of the item.
    ui->lvFile->addItem(new QListWidgetItem(QFileIconProvider().icon(QFileIconProvider::File), name));
}

} // namespace tarn
