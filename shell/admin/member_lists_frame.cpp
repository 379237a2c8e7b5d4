/*
 * Shows the two sides of a membership as list widgets and moves entries between them. The widgets
 * themselves hold the state, each entry carrying its id under Qt::UserRole: SetLists fills both,
 * buttons and double clicks go through moveSelected, and Members reads one side back. Nothing is
 * written to the database here.
 */
#include "member_lists_frame.h"

#include "ui_member_lists_frame.h"

namespace tarn {

static void mlfFill(QListWidget &list, const TIdTexts &items)
{
    list.clear();
    for (const TIdText &item : items) {
        // The list passed as parent appends the entry and owns it, so the next clear() deletes it.
        auto *entry = new QListWidgetItem(item.Text, &list);
        entry->setData(Qt::UserRole, item.Id);
    }
}

TMemberListsFrame::TMemberListsFrame(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TMemberListsFrame>())
{
    ui->setupUi(this);
    connect(ui->btnInclude, &QPushButton::clicked, this, &TMemberListsFrame::btnIncludeClick);
    connect(ui->btnExclude, &QPushButton::clicked, this, &TMemberListsFrame::btnExcludeClick);
    // The handlers take no argument, so Qt drops the item the signal carries: the selection
    // decides what moves.
    connect(ui->lstOut, &QListWidget::itemDoubleClicked, this, &TMemberListsFrame::btnIncludeClick);
    connect(ui->lstIn, &QListWidget::itemDoubleClicked, this, &TMemberListsFrame::btnExcludeClick);
    connect(ui->lstIn, &QListWidget::itemSelectionChanged, this, &TMemberListsFrame::updateButtons);
    connect(ui->lstOut, &QListWidget::itemSelectionChanged, this,
            &TMemberListsFrame::updateButtons);
    // No selection signal has come yet, so the buttons get their first state here.
    updateButtons();
}

TMemberListsFrame::~TMemberListsFrame() = default;

void TMemberListsFrame::SetCaptions(const QString &members, const QString &others)
{
    ui->lbIn->setText(members);
    ui->lbOut->setText(others);
}

void TMemberListsFrame::SetLists(const TMemberLists &lists)
{
    mlfFill(*ui->lstIn, lists.In);
    mlfFill(*ui->lstOut, lists.Out);
    updateButtons();
}

TIdTexts TMemberListsFrame::Members() const
{
    TIdTexts members;
    for (int row = 0; row < ui->lstIn->count(); ++row) {
        const QListWidgetItem *item = ui->lstIn->item(row);
        members.append({item->data(Qt::UserRole).toInt(), item->text()});
    }
    return members;
}

void TMemberListsFrame::btnIncludeClick()
{
    moveSelected(*ui->lstOut, *ui->lstIn);
}

void TMemberListsFrame::btnExcludeClick()
{
    moveSelected(*ui->lstIn, *ui->lstOut);
}

void TMemberListsFrame::moveSelected(QListWidget &from, QListWidget &to)
{
    const QList<QListWidgetItem *> selected = from.selectedItems();
    // Returning here also keeps Moved from being sent when no entry changed sides.
    if (selected.isEmpty())
        return;
    // selected is a copy of the pointers, so taking entries out does not disturb the loop. The row
    // is asked anew for each entry, since every removal shifts those below it. takeItem gives up
    // ownership and addItem hands the same object, id included, to the other list.
    for (QListWidgetItem *item : selected)
        to.addItem(from.takeItem(from.row(item)));
    updateButtons();
    Q_EMIT Moved();
}

void TMemberListsFrame::updateButtons()
{
    ui->btnInclude->setEnabled(!ui->lstOut->selectedItems().isEmpty());
    ui->btnExclude->setEnabled(!ui->lstIn->selectedItems().isEmpty());
}

} // namespace tarn
