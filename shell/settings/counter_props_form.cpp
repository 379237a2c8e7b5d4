#include "counter_props_form.h"

#include "ui_counter_props_form.h"

#include <QIntValidator>

#include <limits>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmCounterProps::TfrmCounterProps(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmCounterProps>())
{
    ui->setupUi(pnBody());
    setObjectName(u"frmCounterProps"_s);
    // A line edit rather than a spin box: a spin box puts the last number back into an emptied
    // box when it loses the focus, and an emptied value is to be refused with a warning.
    ui->edCurrentValue->setValidator(
        new QIntValidator(0, std::numeric_limits<int>::max(), ui->edCurrentValue));
    FormCreate();
}

TfrmCounterProps::~TfrmCounterProps() = default;

void TfrmCounterProps::Fill(const QString &prefix, const QString &suffix, int currentValue,
                            int period)
{
    ui->edPrefix->setText(prefix);
    ui->edSuffix->setText(suffix);
    ui->edCurrentValue->setText(QString::number(currentValue));
    // A period outside the list would leave the box without a choice and the window would
    // give back -1: it reads as a day, as the draw takes it.
    ui->cbPeriod->setCurrentIndex(period >= 0 && period < ui->cbPeriod->count() ? period : 0);
}

QString TfrmCounterProps::Prefix() const
{
    return ui->edPrefix->text();
}

QString TfrmCounterProps::Suffix() const
{
    return ui->edSuffix->text();
}

QString TfrmCounterProps::CurrentValueText() const
{
    return ui->edCurrentValue->text();
}

int TfrmCounterProps::Period() const
{
    return ui->cbPeriod->currentIndex();
}

} // namespace tarn
