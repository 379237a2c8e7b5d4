/*
 * Builds editors for simple directory rows out of a list of field descriptions. The base
 * constructor turns each description into a label and a bound edit on one grid row, and the
 * derived constructors only pass a layout and then call FormCreate. Edits that are only shown
 * gather in m_readOnly, and lockReadOnly locks them once the form is built and again after a data
 * set is attached. Required fields become checks in SetupChecks, under the caption the label
 * shows.
 */
#include "plain_items.h"

#include "ui_plain_item.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/check_collection.h>

#include <QLabel>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The body reads m_layout, not layout: the parameter has been moved from by then.
TfrmDirectoryItemPlain::TfrmDirectoryItemPlain(TPlainItemLayout layout, QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemPlain>())
    , m_layout(std::move(layout))
{
    ui->setupUi(pnBody());
    setWindowTitle(m_layout.Caption);
    KeyFields = m_layout.KeyFields;
    int row = 0;
    for (const TPlainItemField &field : m_layout.Fields) {
        auto *label = new QLabel(field.Caption, pnBody());
        label->setObjectName(u"lb_"_s + field.Field);
        ui->layFields->addWidget(label, row, 0);
        // An edit without a name field spans columns 1 and 2; with one it keeps to column 1 and
        // leaves column 2 to the name.
        QLineEdit *edit = addEdit(field.Field, row, 1, field.NameField.isEmpty() ? 2 : 1);
        label->setBuddy(edit);
        // A limit of 3 gives an edit as wide as "NNN" plus 14 pixels, while a limit of 120 without
        // a name field leaves the width to the layout.
        if (field.MaxLength > 0) {
            edit->setMaxLength(field.MaxLength);
            // A short code gets the width of its characters, a longer text the row.
            if (field.MaxLength <= 12 || !field.NameField.isEmpty())
                edit->setFixedWidth(
                    edit->fontMetrics().horizontalAdvance(QString(field.MaxLength, u'N')) + 14);
        }
        if (field.ReadOnly)
            m_readOnly.append(edit);
        if (!field.NameField.isEmpty()) {
            // The name edit is locked whatever the field's ReadOnly says, and Edit finds it by
            // NameField.
            QLineEdit *name = addEdit(field.NameField, row, 2, 1);
            name->setMinimumWidth(name->fontMetrics().averageCharWidth() * 60);
            m_readOnly.append(name);
        }
        ++row;
    }
    // row now equals the number of fields, so the empty row below the last edit takes the spare
    // height and the edits stay together at the top.
    ui->layFields->setRowStretch(row, 1);
    ui->layFields->setColumnStretch(2, 1);
    lockReadOnly();
}

// Defined here because unique_ptr needs the complete Ui type to destroy it, and the header only
// declares that type.
TfrmDirectoryItemPlain::~TfrmDirectoryItemPlain() = default;

// The object name "ed_" plus the field is what Edit searches for later, so the prefix must stay
// the same in both places.
QLineEdit *TfrmDirectoryItemPlain::addEdit(const QString &field, int row, int column,
                                           int columnSpan)
{
    auto *edit = new QLineEdit(pnBody());
    edit->setObjectName(u"ed_"_s + field);
    ui->layFields->addWidget(edit, row, column, 1, columnSpan);
    DataSource().Bind(edit, field);
    return edit;
}

QLineEdit *TfrmDirectoryItemPlain::Edit(const QString &field) const
{
    return pnBody()->findChild<QLineEdit *>(u"ed_"_s + field);
}

// The checks reset every bound control to editable; the shown-only ones are made read-only
// again after them.
void TfrmDirectoryItemPlain::lockReadOnly()
{
    for (QLineEdit *edit : std::as_const(m_readOnly)) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        SetControlLook(edit, TControlLook::ReadOnly);
    }
}

void TfrmDirectoryItemPlain::SetDataSet(TDataSet *dataSet)
{
    // The base call comes first, since the checks it may set up would undo an earlier lock.
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    lockReadOnly();
}

void TfrmDirectoryItemPlain::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    for (const TPlainItemField &field : m_layout.Fields)
        if (field.Required)
            GetChecks().AddCheck(field.Field, field.Caption, TCheckKind::ckRequired);
}

// ---------------------------------------------------------------------------------------------
// The editors

TfrmDirectoryItemCurrency::TfrmDirectoryItemCurrency(QWidget *parent)
    : TfrmDirectoryItemPlain({u"Валюта"_s,
                              u"currency_code"_s,
                              {{u"currency_code"_s, u"Код валюты"_s, 3, true},
                               {u"name"_s, u"Название"_s, 120},
                               {u"central_bank_code"_s, u"Цифровой код по ОКВ"_s, 3}}},
                             parent)
{
    // Runs after the base constructor, when KeyFields is set and the edits are built and bound.
    FormCreate();
}

TfrmDirectoryItemCountry::TfrmDirectoryItemCountry(QWidget *parent)
    : TfrmDirectoryItemPlain({u"Страна"_s,
                              u"country_code"_s,
                              {{u"country_code"_s, u"Код страны (альфа 2)"_s, 2, true},
                               {u"short_name"_s, u"Краткое наименование"_s, 60},
                               {u"country_code_a3"_s, u"Код страны (альфа 3)"_s, 3},
                               {u"country_code_num"_s, u"Цифровой код"_s, 3}}},
                             parent)
{
    FormCreate();
}

// The key joins two fields with a semicolon; both are required, so neither half of it may be left
// blank.
TfrmDirectoryItemRegion::TfrmDirectoryItemRegion(QWidget *parent)
    : TfrmDirectoryItemPlain({u"Регион"_s,
                              u"region_code;country_code"_s,
                              {{u"region_code"_s, u"Код региона"_s, 4, true},
                               {u"country_code"_s, u"Код страны"_s, 3, true},
                               {u"name"_s, u"Наименование"_s, 120}}},
                             parent)
{
    FormCreate();
}

// The key names person_code first while the form shows distribution_center first: the order of the
// rows on the form comes from the field list alone.
TfrmDirectoryItemDistributionCenter::TfrmDirectoryItemDistributionCenter(QWidget *parent)
    : TfrmDirectoryItemPlain({u"Центр распространения данных"_s,
                              u"person_code;distribution_center"_s,
                              {{u"distribution_center"_s, u"Код"_s, 3, true},
                               {u"person_code"_s, u"Депозитарный код"_s, 12, true},
                               {u"name"_s, u"Наименование"_s, 120}}},
                             parent)
{
    FormCreate();
}

// KeyFields is empty here and no field is marked required, so SetupChecks adds no check of its
// own. Only period can be typed in; order_type_id is locked and shows order_name beside it.
TfrmDirectoryItemPeriod::TfrmDirectoryItemPeriod(QWidget *parent)
    : TfrmDirectoryItemPlain(
          {u"Период исполнения типа поручения"_s,
           {},
           {{u"order_type_id"_s, u"Тип поручения"_s, 8, false, true, u"order_name"_s},
            {u"period"_s, u"Период исполнения по умолчанию (дней)"_s, 4},
            {u"hde_def_period"_s, u"Рекомендованный период исполнения (дней)"_s, 4, false, true},
            {u"hde_max_period"_s, u"Максимальный период исполнения (дней)"_s, 4, false, true}}},
          parent)
{
    FormCreate();
}

} // namespace tarn
