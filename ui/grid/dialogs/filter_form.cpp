/*
 * Asks for the filter expression of one column. The caller sets caption and text, runs the dialog,
 * then takes the outcome from the result code and the expression from FilterText.
 */
#include "filter_form.h"

#include "ui_filter_form.h"

#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFilterForm::TFilterForm(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TFilterForm>())
    , m_btAllFilters(new QPushButton(u"&Все фильтры..."_s, this))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Фильтр"_s);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_btAllFilters->setObjectName(u"btAllFilters"_s);
    m_btAllFilters->setAutoDefault(false);
    AddBottomWidget(m_btAllFilters, TBottomSide::Right);
    setMinimumWidth(320);
    resize(320, 120);
    // With the height fixed at no less than 120 pixels, only the width can be dragged.
    setFixedHeight(qMax(120, sizeHint().height()));
    connect(m_btAllFilters, &QPushButton::clicked, this, &TFilterForm::btAllFiltersClick);
    FormCreate();
}

TFilterForm::~TFilterForm() = default;

void TFilterForm::SetColumnCaption(const QString &caption)
{
    setWindowTitle(u"Фильтр по: "_s + caption);
}

QString TFilterForm::FilterText() const
{
    return ui->FilterEdit->text();
}

void TFilterForm::SetFilterText(const QString &text)
{
    ui->FilterEdit->setText(text);
    // With everything selected, the first key typed replaces the offered text.
    ui->FilterEdit->selectAll();
}

void TFilterForm::btAllFiltersClick()
{
    // The code 3 differs from Rejected (0) and Accepted (1), so the caller can tell this way out
    // from both.
    done(mrAllFilters);
}

} // namespace tarn
