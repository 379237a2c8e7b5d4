/*
 * Keeps a network directory's certificates in an in-memory table, one row per owner, and shows
 * them in a grid. FillList reopens the table, reads the directory when needed and passes each
 * certificate to AddCertificate, which merges it into its owner's row. The two flag columns are
 * hidden and hold Y or N; the filter edits bound to them are driven by SetOnlyQVTEKU and
 * SetOnlyValid. GetSelectedNames answers from the table's current record or from the grid's
 * selection, depending on MultiSelect.
 */
#include "ldap_cert_list.h"

#include "ui_ldap_cert_list.h"

#include <crypto/ldap_dictionaries.h>
#include <crypto/vcert_wrapper.h>

#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/memory_dataset.h>
#include <ui/forms/wait_cursor.h>

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString LdapFlag(bool value)
{
    return value ? u"Y"_s : u"N"_s;
}

TLdapCertList::TLdapCertList(TVcertWrapper &wrapper, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TLdapCertList>())
    , m_wrapper(wrapper)
    , m_table(new TMemoryDataSet(this))
{
    ui->setupUi(this);
    // The fields must exist before OpenTable opens the table, and AppendRecord in AddCertificate
    // fills them by position in this order.
    for (const char16_t *field : {u"name", u"surname", u"qvt_eku", u"not_expired", u"keyid"})
        m_table->AddField(QString::fromUtf16(field), TFieldType::String, 255);
    ui->grdCertList->SetDataSet(m_table);
    OpenTable();
    ui->grdCertList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->grdCertList->installEventFilter(this);
    // The viewport is a separate widget with its own resize events, while key presses reach the
    // grid, so the filter is needed on both.
    ui->grdCertList->viewport()->installEventFilter(this);
    ui->feQvtEku->SetFltDataSet(m_table);
    ui->feQvtEku->SetFltFieldName(u"qvt_eku"_s);
    ui->feNotExpired->SetFltDataSet(m_table);
    ui->feNotExpired->SetFltFieldName(u"not_expired"_s);
    SetMultiSelect(false);
    connect(ui->grdCertList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TLdapCertList::selectionChanged);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TLdapCertList::btnRefreshClick);
}

TLdapCertList::~TLdapCertList() = default;

void TLdapCertList::btnRefreshClick()
{
    FillList(true);
}

// F5 in the grid reads the directory again; the columns follow the grid's width.
bool TLdapCertList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->grdCertList->viewport() && event->type() == QEvent::Resize)
        AdjustColumns();
    if (watched == ui->grdCertList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5) {
        FillList(true);
        // True stops F5 here, so the grid does not handle the key as well; a resize is only
        // observed and goes on to the viewport.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TLdapCertList::AddCertificate(const QString &owner, const QString &surname,
                                   const QString &keyId, bool eku, bool valid)
{
    // Owners are matched by name alone, and the first certificate supplies the surname and key id.
    // Later ones can only raise a flag from N to Y: one certificate with eku only and a second
    // that is only valid leave the row at Y and Y, though neither has both.
    if (m_table->Locate(u"name"_s, owner)) {
        if (!eku && !valid)
            return;
        m_table->Edit();
        if (eku)
            m_table->FieldByName(u"qvt_eku"_s).SetAsString(u"Y"_s);
        if (valid)
            m_table->FieldByName(u"not_expired"_s).SetAsString(u"Y"_s);
        m_table->Post();
        return;
    }
    m_table->AppendRecord({owner, surname, LdapFlag(eku), LdapFlag(valid), keyId});
}

void TLdapCertList::FillList(bool force)
{
    OpenTable();
    const TWaitCursor wait;
    ui->mmAddress->setText(m_certList ? m_certList->Dictionary()->name : QString());
    if (!m_certList)
        return;
    // An unforced fill reuses a list that was already read; F5 and the refresh button force a new
    // reading.
    if (force || !m_certList->IsRead())
        m_certList->ReadCertList(true);
    for (int i = 0; i < m_certList->Count(); ++i) {
        const TCertInfo &cert = m_certList->GetCertificate(i);
        AddCertificate(cert.Owner, cert.Name, cert.KeyId, m_wrapper.IsQVTCert(cert),
                       m_wrapper.IsCertValid(cert));
    }
    m_table->SortByField(u"name"_s);
    // The top record becomes current, and that is the record a single-select GetSelectedNames
    // reads.
    m_table->First();
    ui->grdCertList->setEnabled(true);
}

// The fields are made anew at each opening: the columns are described again.
void TLdapCertList::OpenTable()
{
    m_table->Close();
    m_table->Open();
    // The flag columns stay hidden; the filters act on them.
    struct ColumnLook
    {
        const char16_t *field, *name, *caption;
        bool visible;
    };
    static constexpr ColumnLook looks[] = {
        {u"name", u"clSubject", u"Идентификатор владельца", true},
        {u"surname", u"clSurname", u"Фамилия И.О.", true},
        {u"qvt_eku", u"clQvtEKU", u"", false},
        {u"not_expired", u"clNotExpired", u"", false},
        {u"keyid", u"clKeyId", u"", false},
    };
    for (const ColumnLook &look : looks) {
        const int index = ui->grdCertList->ColumnOfField(QString::fromUtf16(look.field));
        if (index < 0)
            continue;
        TGridColumn column = ui->grdCertList->Column(index);
        column.Name = QString::fromUtf16(look.name);
        column.Caption = QString::fromUtf16(look.caption);
        column.Visible = look.visible;
        ui->grdCertList->SetColumn(column);
    }
    AdjustColumns();
}

void TLdapCertList::SetOnlyQVTEKU(bool value)
{
    OnlyQVTEKU = value;
    // Y is the value LdapFlag writes for true, so the filter text and the stored flags must change
    // together.
    ui->feQvtEku->setText(value ? u"Y"_s : QString());
}

void TLdapCertList::SetOnlyValid(bool value)
{
    OnlyValid = value;
    ui->feNotExpired->setText(value ? u"Y"_s : QString());
}

void TLdapCertList::SetMultiSelect(bool value)
{
    MultiSelect = value;
    ui->grdCertList->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
}

void TLdapCertList::AdjustColumns()
{
    // Integer halves: a viewport 801 pixels wide gives 400 to each visible column and leaves one
    // pixel over.
    const int half = ui->grdCertList->viewport()->width() / 2;
    for (const char16_t *field : {u"name", u"surname"}) {
        const int index = ui->grdCertList->ColumnOfField(QString::fromUtf16(field));
        if (index < 0)
            continue;
        TGridColumn column = ui->grdCertList->Column(index);
        column.Width = half;
        ui->grdCertList->SetColumn(column);
    }
}

bool TLdapCertList::HasSelection() const
{
    return ui->grdCertList->selectionModel()->hasSelection();
}

QString TLdapCertList::GetSelectedNames() const
{
    if (!m_table->Active() || m_table->RecordCount() == 0)
        return {};
    // Single select reads the table's current record, not the selection model; HasSelection is the
    // separate test for a highlighted row.
    if (!MultiSelect)
        return m_table->FieldByName(u"name"_s).AsString();
    TDataSetModel *model = ui->grdCertList->DataModel();
    const int column = model->Column(&m_table->FieldByName(u"name"_s));
    QList<QModelIndex> rows = ui->grdCertList->selectionModel()->selectedRows(column);
    // selectedRows promises no order, so the rows are sorted to answer in the order shown.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QString names;
    // The separator goes before each name, so splitting the answer for two rows on CR LF gives
    // three parts, the first one empty.
    for (const QModelIndex &row : rows)
        names += u"\r\n"_s + model->data(row, int(TDataSetModel::Role::Value)).toString();
    return names;
}

} // namespace tarn
