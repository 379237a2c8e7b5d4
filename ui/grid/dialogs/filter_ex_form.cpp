/*
 * Edits one filter expression per field on two pages, or a filter text on a third, and hands the
 * result to the grid. The constructor copies the grid's expressions; BuildEdits makes a line edit
 * for each usable one and remembers its index in the copy, and StoreEdits writes the texts back
 * through that index. Apply passes the copy to the grid and starts the filtering, both for the
 * Apply button and for SaveData. The edits are placed by coordinates, so the event filter and
 * fitEdits keep their widths in step with the panes.
 */
#include "filter_ex_form.h"

#include "ui_filter_ex_form.h"

#include <ui/grid/filtered_grid.h>

#include <foundation/data/dataset.h>
#include <foundation/data/user_expression.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Rows of the field pages, as the users know them: 26 pixels apart, edits 280 wide at first.
static constexpr int filterExRowStep = 26;
static constexpr int filterExEditWidth = 280;
static constexpr int filterExLabelsWidth = 157;
// A caption wider than the labels' pane widens it, up to this.
static constexpr int filterExWidestLabels = 240;

TFilterExForm::TFilterExForm(TFiltereddxDBGrid *grid, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TFilterExForm>())
    , m_grid(grid)
    , m_sbClear(new QToolButton(this))
    , m_cbCaseSensitive(new QCheckBox(u"Учитывать регистр"_s, this))
    , m_btApply(new QPushButton(u"&Применить"_s, this))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Все фильтры"_s);
    m_sbClear->setObjectName(u"sbClear"_s);
    m_sbClear->setAutoRaise(true);
    m_sbClear->setFocusPolicy(Qt::NoFocus); // the focused edit is the one it empties
    m_sbClear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_sbClear->setToolTip(u"Очистить поле"_s);
    m_cbCaseSensitive->setObjectName(u"cbCaseSensitive"_s);
    m_btApply->setObjectName(u"btApply"_s);
    // Keeps Enter from pressing this button merely because it has or had the focus.
    m_btApply->setAutoDefault(false);
    AddBottomWidget(m_sbClear, TBottomSide::Left);
    AddBottomWidget(m_cbCaseSensitive, TBottomSide::Left);
    AddBottomWidget(m_btApply, TBottomSide::Right);
    setMinimumSize(450, 177);
    resize(485, 303);
    for (QSplitter *splitter : {ui->Splitter1, ui->Splitter2})
        splitter->setStretchFactor(1, 1);
    // The edits follow their pane and what the scroll box shows of it, whenever either is laid
    // out: a page not in front gets its geometry only when it is first shown, long after the
    // dialog's own resizing, and a moved splitter resizes the pane.
    for (QWidget *watched : {ui->pnEdits1, ui->pnEdits2, ui->ScrollBox1->viewport(),
                             ui->ScrollBox2->viewport()})
        watched->installEventFilter(this);
    connect(m_sbClear, &QToolButton::clicked, this, &TFilterExForm::sbClearClick);
    connect(m_btApply, &QPushButton::clicked, this, &TFilterExForm::btApplyClick);
    connect(ui->btParse, &QPushButton::clicked, this, &TFilterExForm::btParseClick);

    // The copy must be filled before BuildEdits, which reads the texts from it and stores indexes
    // into it.
    if (m_grid) {
        m_expressions = m_grid->FieldExpressions();
        m_cbCaseSensitive->setChecked(m_grid->CaseSensitive());
        ui->DirectFilterEdit->setText(m_grid->DirectFilterText());
    }
    BuildEdits();
    FormCreate();
}

TFilterExForm::~TFilterExForm() = default;

// A field with a column caption goes to the first page, others to the second; a hidden column
// counts too, as GetColumnCaption does not look at visibility. A line without a field, or with a
// Blob or Memo one, gets no edit but stays in m_expressions, so it returns to the grid unchanged.
void TFilterExForm::BuildEdits()
{
    const TDataSet *dataSet = m_grid ? m_grid->DataSet() : nullptr;
    if (!dataSet)
        return;
    int shownRows = 0;
    int otherRows = 0;
    for (qsizetype line = 0; line < m_expressions.size(); ++line) {
        const QString &name = m_expressions[line].FieldName;
        const TField *field = dataSet->FindField(name);
        if (!field || field->DataType() == TFieldType::Blob ||
            field->DataType() == TFieldType::Memo)
            continue;
        const QString caption = m_grid->GetColumnCaption(name);
        if (!caption.isEmpty())
            addRow(ui->pnLabels1, ui->pnEdits1, shownRows++, 10, caption, line);
        else // the field's label: its name unless the form gave it words
            addRow(ui->pnLabels2, ui->pnEdits2, otherRows++, 5,
                   field->DisplayLabel.isEmpty() ? name : field->DisplayLabel, line);
    }
    // A caption is read whole, however the splitter is moved.
    for (QWidget *labels : {ui->pnLabels1, ui->pnLabels2}) {
        // A label at x = 15 with a 180-pixel hint asks for 203 pixels; one with a 230-pixel hint
        // would ask for 253 and is held at 240.
        int widest = 0;
        for (const QLabel *label : labels->findChildren<QLabel *>())
            widest = qMax(widest, label->x() + label->sizeHint().width() + 8);
        labels->setMinimumWidth(qMin(widest, filterExWidestLabels));
    }
    // Rows have no layout to report their height, so it is computed: five rows take 26 * 5 + 10 =
    // 140 pixels.
    ui->Splitter1->setMinimumHeight(filterExRowStep * shownRows + 10);
    ui->Splitter2->setMinimumHeight(filterExRowStep * otherRows + 10);
    QTabWidget *pages = ui->PageControl1;
    if (shownRows == 0 || otherRows == 0) {
        pages->setTabVisible(pages->indexOf(shownRows == 0 ? ui->tsFields1 : ui->tsFields2), false);
        pages->setTabText(pages->indexOf(shownRows == 0 ? ui->tsFields2 : ui->tsFields1),
                          u"&Поля"_s);
    }
    // With 1040 pixels available on the screen the dialog is cut to 780.
    const int highest = qRound(screen()->availableGeometry().height() * 0.75);
    if (height() > highest)
        resize(width(), highest);
    // A hidden tab keeps its index, so the second page is still number 1 when the first is hidden.
    pages->setCurrentIndex(shownRows == 0 && otherRows > 0 ? 1 : 0);
    if (!m_edits.empty())
        m_edits.front().Edit->setFocus(Qt::OtherFocusReason);
}

// The row counts within one page and sets the position, while line is an index into m_expressions;
// they part as soon as a field is skipped or goes to the other page. Row 2 puts its edit at y =
// 62. The edit is at most 24 pixels high, so it cannot touch the next row.
void TFilterExForm::addRow(QWidget *labels, QWidget *edits, int row, int editLeft,
                           const QString &label, qsizetype line)
{
    auto *text = new QLabel(label + u':', labels);
    text->move(15, filterExRowStep * row + 13);
    auto *edit = new QLineEdit(edits);
    edit->setText(m_expressions[line].Expression);
    edit->setGeometry(editLeft, filterExRowStep * row + 10, filterExEditWidth,
                      qMin(edit->sizeHint().height(), filterExRowStep - 2));
    m_edits.push_back({edit, line});
}

// For a pane 300 wide at x = 160 in a 400-pixel viewport, 240 pixels are visible and the edit gets
// 220. A pane pushed out of view would give a negative width, hence the zero. Resizing the edits
// does not bring the event filter back here, since it is installed on the panes and viewports
// only.
void TFilterExForm::fitEdits()
{
    for (const TEditLine &each : m_edits) {
        // The pane's visible part: the scroll box may be narrower than its splitter.
        const QWidget *pane = each.Edit->parentWidget();
        const QWidget *box =
            pane == ui->pnEdits1 ? ui->ScrollBox1->viewport() : ui->ScrollBox2->viewport();
        const int visible = qMin(pane->width(), box->width() - pane->x());
        each.Edit->resize(qMax(0, visible - 20), each.Edit->height());
    }
}

// The event is passed on, so the watched widget still handles its own resize.
bool TFilterExForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fitEdits();
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TFilterExForm::FormShow()
{
    TfrmBaseDialog::FormShow();
    // The labels' pane starts at its known width once the splitters have theirs.
    for (QSplitter *splitter : {ui->Splitter1, ui->Splitter2}) {
        // A splitter 457 pixels wide is split into 157 and 300, unless BuildEdits gave the labels
        // a larger minimum, which the splitter respects.
        splitter->setSizes({filterExLabelsWidth, splitter->width() - filterExLabelsWidth});
    }
    fitEdits();
    if (!m_edits.empty())
        m_edits.front().Edit->setFocus(Qt::OtherFocusReason);
}

// Changes only the dialog's copy. The stored indexes stay valid because m_expressions keeps its
// size and order after the constructor.
void TFilterExForm::StoreEdits()
{
    for (const TEditLine &each : m_edits)
        m_expressions[each.Line].Expression = each.Edit->text();
}

// The expressions and the case setting must reach the grid before ApplyFilter, which parses the
// grid's own list. They are handed over even when the typed text is what gets applied.
void TFilterExForm::Apply()
{
    if (!m_grid)
        return;
    StoreEdits();
    m_grid->SetFilters(m_expressions);
    m_grid->SetCaseSensitive(m_cbCaseSensitive->isChecked());
    if (ui->PageControl1->currentWidget() == ui->tsDirect)
        m_grid->ApplyFilter(true, ui->DirectFilterEdit->text());
    else
        m_grid->ApplyFilter(false);
}

void TFilterExForm::SaveData()
{
    Apply();
}

void TFilterExForm::btApplyClick()
{
    Apply();
}

// Writes the filter text that the expressions amount to into the direct edit, where it can be
// refined by hand; the grid is not touched. If an expression cannot be parsed, the exception comes
// before setText and the edit keeps its old text.
void TFilterExForm::btParseClick()
{
    StoreEdits();
    if (!m_grid || !m_grid->DataSet())
        return;
    try {
        ui->DirectFilterEdit->setText(ParseUserExpression(m_expressions, *m_grid->DataSet()));
    } catch (const Exception &error) {
        ShowWarning(error.Message(), ui->DirectFilterEdit);
    }
}

// When the focus is on something other than a line edit, the cast gives null and nothing happens.
void TFilterExForm::sbClearClick()
{
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget()))
        edit->clear();
}

} // namespace tarn
