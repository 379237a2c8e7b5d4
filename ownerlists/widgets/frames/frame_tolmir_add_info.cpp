/*
 * Shows four coded fields of an owner row in bound editors and checks the tax category against the
 * owner's kind and tax status. SetDataSet remembers the dataset and follows its signals, so that
 * dataChanged can show or hide the own-status row. EnableData and DisableData attach and detach
 * the remembered dataset at the data source, while CheckData reads the fields from the dataset
 * itself.
 */
#include "frame_tolmir_add_info.h"

#include "ui_frame_tolmir_add_info.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit_presets.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFrameTolMirAddInfoF::TFrameTolMirAddInfoF(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TFrameTolMirAddInfoF>())
{
    // The editors exist only after setupUi, so the binding has to follow it.
    m_ui->setupUi(this);
    ds().BindControl(m_ui->ed_tax_type, u"tm_tax_type"_s);
    ds().BindControl(m_ui->ed_pay_type, u"tm_pay_type"_s);
    ds().BindControl(m_ui->ed_acc_type, u"tm_acc_type"_s);
    ds().BindControl(m_ui->ed_own_status, u"tm_own_status"_s);
}

// Defaulted here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TFrameTolMirAddInfoF::~TFrameTolMirAddInfoF() = default;

QWidget *TFrameTolMirAddInfoF::OwnStatusRow() const
{
    return m_ui->pnlOwnStatusPrtd;
}

void TFrameTolMirAddInfoF::SetDataSet(TDataSet *dataSet)
{
    // Without this the previous dataset would go on calling dataChanged, and setting the same
    // dataset twice would call it twice for each change.
    for (const QMetaObject::Connection &connection : m_dataConnections)
        disconnect(connection);
    m_dataConnections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        const auto changed = [this] { dataChanged(); };
        m_dataConnections.push_back(connect(dataSet, &TDataSet::currentRowChanged, this, changed));
        m_dataConnections.push_back(connect(dataSet, &TDataSet::layoutReset, this, changed));
        m_dataConnections.push_back(connect(dataSet, &TDataSet::fieldChanged, this, changed));
    }
    TFrameBaseTypeF::SetDataSet(dataSet);
    // The signals report later changes only, so the row that is already current is handled here.
    dataChanged();
}

void TFrameTolMirAddInfoF::SetupChecks(TDataSet *dataSet)
{
    TFrameBaseTypeF::SetupChecks(dataSet);
    // One row per coded editor. A further coded field needs an entry here and a BindControl call
    // in the constructor.
    const struct
    {
        TDBCodeEdit *edit;
        QLineEdit *name;
        QLabel *label;
        const char16_t *dictionary;
        const char16_t *caption;
    } rows[] = {
        {m_ui->ed_tax_type, m_ui->edTaxName, m_ui->lbTax, u"TTAX", u"Категории налогоплательщика"},
        {m_ui->ed_pay_type, m_ui->edPayName, m_ui->lbPay, u"TPAY", u"Формы выплаты доходов"},
        {m_ui->ed_acc_type, m_ui->edStatName, m_ui->lbStat, u"TACC", u"Статусы лицевого счета"},
        {m_ui->ed_own_status, m_ui->edOwnStatusName, m_ui->lbOwnStatus, u"TSTA",
         u"Cтатусы зарегистрированного лица"},
    };
    for (const auto &row : rows)
        CodeEditUtil().SetupPartadCodeEdit(GetChecks(), *row.edit, row.label->text(),
                                           QString::fromUtf16(row.dictionary),
                                           QString::fromUtf16(row.caption), row.name, nullptr);
}

void TFrameTolMirAddInfoF::dataChanged()
{
    // The registered person's status is asked of individuals only; a directory owner's row
    // has no such field and leaves the row as it is.
    if (!m_dataSet || !m_dataSet->Active())
        return;
    // Any kind but LEGL, an empty one included, shows the status row.
    if (const TField *kind = m_dataSet->FindField(u"individual_or_entity"_s))
        m_ui->pnlOwnStatusPrtd->setVisible(kind->AsString().trimmed() != u"LEGL"_s);
}

bool TFrameTolMirAddInfoF::CheckData()
{
    bool ok = TFrameBaseTypeF::CheckData();
    if (!m_dataSet || !m_dataSet->Active())
        return ok;
    // A missing or blank category is not refused here; only a filled one is compared.
    const TField *taxType = m_dataSet->FindField(u"tm_tax_type"_s);
    if (!taxType || taxType->AsString().trimmed().isEmpty())
        return ok;
    // The presence of this field tells an owner-list row from a directory row and so decides which
    // pair of field names is read.
    const bool shareholder = m_dataSet->FindField(u"ol_shareholder_id"_s) != nullptr;
    const TField *status =
        m_dataSet->FindField(shareholder ? u"tax_status_code"_s : u"tax_category"_s);
    const TField *person =
        m_dataSet->FindField(shareholder ? u"individual_or_entity"_s : u"person_type"_s);
    // Only the status 2 means non-resident; a missing field or an empty status counts as resident.
    const bool resident = !status || status->AsString().trimmed() != u"2"_s;
    const QString kind = person ? person->AsString().trimmed() : QString();
    // The category must suit both kind and residence. For example, an INDV row with status 2 may
    // hold only 6, so 5 is refused. A kind other than LEGL or INDV is not compared, and the base
    // result stands.
    QStringList allowed;
    if (kind == u"LEGL"_s)
        allowed = resident ? QStringList{u"1"_s, u"7"_s} : QStringList{u"2"_s};
    else if (kind == u"INDV"_s)
        allowed = resident ? QStringList{u"5"_s} : QStringList{u"6"_s};
    else
        return ok;
    if (allowed.contains(taxType->AsString().trimmed()))
        return ok;
    SyntaxChecker().AddError(
        lvError,
        u"Заполнение поля \"Категория налогоплательщика\" не соотвествует указанному "
        "\"Статусу налогоплательщика\" "_s +
            (resident ? u"Налоговый резидент"_s : u"Налоговый нерезидент"_s),
        m_ui->ed_tax_type, -1);
    return false;
}

void TFrameTolMirAddInfoF::EnableData()
{
    ds().SetDataSet(m_dataSet);
}

// Detaches the data source only: m_dataSet and its connections stay, which lets EnableData attach
// the same dataset again.
void TFrameTolMirAddInfoF::DisableData()
{
    ds().SetDataSet(nullptr);
}

} // namespace tarn
