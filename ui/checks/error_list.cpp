/*
 * Shows the errors as plain lines of a list box in the order AddError receives them, so a row
 * number is also the error index. Clicks and key releases both end in the base's SelectCurrent.
 */
#include "error_list.h"

#include "ui_error_list.h"

#include <QKeyEvent>
#include <QMenu>

namespace tarn {

TfrmErrorList::TfrmErrorList(QWidget *parent)
    : TfrmCustomErrorList(parent)
    , ui(std::make_unique<Ui::TfrmErrorList>())
{
    ui->setupUi(pnClient());
    connect(ui->lbErrorList, &QListWidget::itemClicked, this, &TfrmErrorList::SelectCurrent);
    // The position comes in viewport coordinates, so the viewport does the mapping.
    connect(ui->lbErrorList, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { pmList()->popup(ui->lbErrorList->viewport()->mapToGlobal(pos)); });
    ui->lbErrorList->installEventFilter(this);
}

TfrmErrorList::~TfrmErrorList() = default;

QString TfrmErrorList::GetErrorsText() const
{
    QStringList lines;
    for (int i = 0; i < ui->lbErrorList->count(); ++i)
        lines.append(ui->lbErrorList->item(i)->text());
    return lines.join(u'\n');
}

// A current item can stay after its selection is cleared; it counts as no pick, and SelectCurrent
// then emits nothing.
int TfrmErrorList::GetSelectedIndex() const
{
    const QListWidgetItem *item = ui->lbErrorList->currentItem();
    return item && item->isSelected() ? ui->lbErrorList->row(item) : -1;
}

void TfrmErrorList::AddError(const QString &line)
{
    ui->lbErrorList->addItem(line);
}

void TfrmErrorList::ClearErrors()
{
    ui->lbErrorList->clear();
}

bool TfrmErrorList::eventFilter(QObject *watched, QEvent *event)
{
    // The key is only observed: the event still goes on to the list.
    if (watched == ui->lbErrorList && event->type() == QEvent::KeyRelease &&
        IsPickKey(static_cast<QKeyEvent *>(event)->key()))
        SelectCurrent();
    return TfrmCustomErrorList::eventFilter(watched, event);
}

} // namespace tarn
