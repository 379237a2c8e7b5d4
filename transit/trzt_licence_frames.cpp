/*
 * Edits the licences of one agreement side in a grid and a dialog that share the dataset
 * qrLicence. Setup opens the rows and builds the grid; the button handlers check m_readOnly and
 * pass adding and editing to EditLicence, which undoes a cancelled dialog through a save point.
 * Changes gather in the dataset until the page calls Save and then SaveCommitted, or Cancel.
 */
#include "trzt_licence_frames.h"

#include "trzt_side_rows.h"
#include "ui_trzt_licence_dialog.h"
#include "ui_trzt_licence_frame.h"

#include <orders/grid_columns.h>

#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmTrzt_LicenceProps::TfrmTrzt_LicenceProps(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmTrzt_LicenceProps>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Лицензия "_s);
    // The bindings name columns and need no rows yet: EditLicence hands over the dataset with
    // SetDataSet before it runs the dialog.
    TFieldBinder &source = DataSource();
    source.Bind(ui->edLicenceNum, u"licence_num"_s);
    source.Bind(ui->edLicenceSort, u"licence_sort"_s);
    source.Bind(ui->edLicenceOrg, u"licence_org"_s);
    source.BindControl(ui->edLicenceDate, u"licence_date"_s);
    FormCreate();
}

TfrmTrzt_LicenceProps::~TfrmTrzt_LicenceProps() = default;

TTrzt_LicencePropsF::TTrzt_LicencePropsF(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTrzt_LicencePropsF>())
    , qrLicence(new TTrztSideRows(this))
{
    ui->setupUi(this);
    connect(ui->bt_Add, &QPushButton::clicked, this, &TTrzt_LicencePropsF::bt_AddClick);
    connect(ui->bt_Edit, &QPushButton::clicked, this, &TTrzt_LicencePropsF::bt_EditClick);
    connect(ui->bt_Del, &QPushButton::clicked, this, &TTrzt_LicencePropsF::bt_DelClick);
    // A double click takes the same path as the edit button, so the checks for a read-only or
    // empty list hold for it too.
    connect(ui->grLicence, &QAbstractItemView::doubleClicked, this,
            &TTrzt_LicencePropsF::bt_EditClick);
}

TTrzt_LicencePropsF::~TTrzt_LicencePropsF() = default;

void TTrzt_LicencePropsF::Setup(int tranzitDocId, const QString &sideNo, bool readOnly)
{
    m_tranzitDocId = tranzitDocId;
    m_sideNo = sideNo;
    m_readOnly = readOnly;
    // The grid is detached while the table is reopened, so a repeated Setup builds its columns
    // anew from the fields prepared below.
    ui->grLicence->SetDataSet(nullptr);
    qrLicence->SetReadOnly(readOnly);
    {
        // The grid makes its columns once the captions are set.
        qrLicence->DisableControls();
        // The guard enables the controls again even if OpenSide or showColumns throws. The block
        // ends it before the grid is attached.
        const auto enable = qScopeGuard([this] { qrLicence->EnableControls(); });
        qrLicence->OpenSide(u"licence"_s, tranzitDocId, u"side_no"_s, sideNo);
        showColumns();
    }
    ui->grLicence->SetDataSet(qrLicence);
    PlaceGridColumns(*ui->grLicence, {{u"licence_num"_s, 130},
                                      {u"licence_date"_s, 170},
                                      {u"licence_sort"_s, 150},
                                      {u"licence_org"_s, 210}});
    for (QWidget *button : {ui->bt_Add, ui->bt_Edit, ui->bt_Del})
        button->setEnabled(!readOnly);
}

void TTrzt_LicencePropsF::showColumns()
{
    // Hiding the whole set first keeps the key columns, such as tranzit_doc_id and side_no, out of
    // the grid; the four listed below are then shown.
    for (int i = 0; i < qrLicence->FieldCount(); ++i)
        qrLicence->Field(i)->Visible = false;
    const struct
    {
        const char16_t *Field;
        const char16_t *Caption;
    } columns[] = {{u"licence_num", u"Номер лицензии"},
                   {u"licence_date", u"Дата выдачи лицензии"},
                   {u"licence_sort", u"Вид лицензии"},
                   {u"licence_org", u"Орган, выдавший лицензию"}};
    for (const auto &column : columns) {
        TField &field = qrLicence->FieldByName(QString::fromUtf16(column.Field));
        field.Visible = true;
        field.DisplayLabel = QString::fromUtf16(column.Caption);
    }
}

bool TTrzt_LicencePropsF::EditLicence(bool isNew)
{
    TfrmTrzt_LicenceProps dialog(this);
    // A cancelled dialog leaves the list as it was, a new licence gone.
    const int before = qrLicence->SavePoint();
    if (isNew) {
        qrLicence->Append();
        // The new row needs the same version and side that OpenSide filters by, or the next Setup
        // would not read it back.
        qrLicence->FieldByName(u"tranzit_doc_id"_s).SetValue(m_tranzitDocId);
        qrLicence->FieldByName(u"side_no"_s).SetValue(m_sideNo);
    } else {
        qrLicence->Edit();
    }
    dialog.SetDataSet(qrLicence);
    const bool accepted = dialog.Execute();
    if (!accepted)
        qrLicence->RollBackToSavePoint(before);
    else if (qrLicence->State() != TDataSetState::Browse)
        qrLicence->Post();
    return accepted;
}

void TTrzt_LicencePropsF::bt_AddClick()
{
    if (!m_readOnly)
        EditLicence(true);
}

void TTrzt_LicencePropsF::bt_EditClick()
{
    if (!m_readOnly && !qrLicence->IsEmpty())
        EditLicence(false);
}

void TTrzt_LicencePropsF::bt_DelClick()
{
    if (m_readOnly || qrLicence->IsEmpty())
        return;
    if (AskYes(u"Вы действительно хотите удалить данную лицензию?"_s, this))
        qrLicence->Delete();
}

void TTrzt_LicencePropsF::Save()
{
    // Before Setup has opened the rows there is nothing to write.
    if (qrLicence->Active())
        qrLicence->WritePending();
}

// Separate from Save because the transaction can still fail after the rows are written; accepting
// them earlier would count changes as stored that a rollback has undone.
void TTrzt_LicencePropsF::SaveCommitted()
{
    qrLicence->AcceptWritten();
}

void TTrzt_LicencePropsF::Cancel()
{
    if (qrLicence->Active())
        qrLicence->CancelUpdates();
}

bool TTrzt_LicencePropsF::IsModified() const
{
    return qrLicence->HasPendingChanges();
}

} // namespace tarn
