/*
 * Passes each show event to QueueAfterShow, which calls the virtual FormAfterShow later from the
 * event loop, skipping spontaneous shows.
 */
#include "abstract_form.h"

#include "after_show.h"

#include <QShowEvent>

namespace tarn {

TAbstract_Form::TAbstract_Form(QWidget *parent)
    : QWidget(parent)
{}

TAbstract_Form::~TAbstract_Form() = default;

void TAbstract_Form::FormAfterShow() {}

void TAbstract_Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QueueAfterShow(this, event, [this] { FormAfterShow(); });
}

} // namespace tarn
