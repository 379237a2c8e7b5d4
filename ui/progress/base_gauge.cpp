/*
 * Gives progress windows a default title and size, and a SetProgress that does nothing until a
 * subclass overrides it.
 */
#include "base_gauge.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmBaseGauge::TfrmBaseGauge(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"frmBaseGauge"_s);
    resize(350, 128);
}

TfrmBaseGauge::~TfrmBaseGauge() = default;

void TfrmBaseGauge::SetProgress(int, const QString &) {}

} // namespace tarn
