#include "gauge_form.h"

#include "ui_gauge_form.h"

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The client width is the window's own: the text wraps in it and the height follows.
static constexpr int kGaugeClientWidth = 324;

TfrmGauge::TfrmGauge(QWidget *parent)
    : TfrmBaseGauge(parent)
    , ui(std::make_unique<Ui::TfrmGauge>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setFixedWidth(kGaugeClientWidth);
    connect(ui->btCancel, &QPushButton::clicked, this, &TfrmGauge::btCancelClick);
    FormCreate();
}

TfrmGauge::~TfrmGauge() = default;

void TfrmGauge::FormCreate()
{
    ui->An->Open(1, true);
}

void TfrmGauge::SetProgress(int value, const QString &text)
{
    if (value < 0) {
        ui->Gauge->hide();
        ui->An->Stop();
        ui->An->Open(-value, value == -1);
        ui->An->show();
        ui->An->Start();
    } else {
        ui->Gauge->show();
        ui->An->hide();
        ui->An->Stop();
        ui->Gauge->SetPercent(std::min(value, 100));
    }
    const QString shown = text.isEmpty() ? u"Идет обработка данных..."_s : text;
    if (ui->lblText->text() != shown)
        ui->lblText->setText(shown);
    fitHeight();
    if (!isVisible())
        show();
}

void TfrmGauge::fitHeight()
{
    layout()->activate();
    setFixedHeight(heightForWidth(kGaugeClientWidth));
}

void TfrmGauge::SetCancellable(bool cancellable)
{
    m_cancelRequested = false;
    ui->btCancel->setEnabled(true);
    ui->btCancel->setVisible(cancellable);
    const Qt::WindowModality modality = cancellable ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        // Modality takes effect when a window is shown.
        const bool shown = isVisible();
        hide();
        setWindowModality(modality);
        if (shown)
            show();
    }
    fitHeight();
}

void TfrmGauge::btCancelClick()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    ui->btCancel->setEnabled(false);
    Q_EMIT Cancelled();
}

// Escape and the window manager's close: a cancel while one is offered, otherwise nothing, as
// the window has no close button.
void TfrmGauge::reject()
{
    if (ui->btCancel->isVisible() && ui->btCancel->isEnabled())
        btCancelClick();
}

TabProgressBar *TfrmGauge::Gauge() const
{
    return ui->Gauge;
}

TProgressAnimation *TfrmGauge::Animation() const
{
    return ui->An;
}

QString TfrmGauge::Text() const
{
    return ui->lblText->text();
}

} // namespace tarn
