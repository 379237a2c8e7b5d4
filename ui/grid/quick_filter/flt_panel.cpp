/*
 * Lays a row of filter edits under a table view, one for each visible column, and keeps both in
 * line. Binding a grid or changing its set of columns leads to rebuild(), which suspends the
 * datasets, collects the old texts by field name, removes the old edits and makes new ones from
 * columnPlaces(). When the columns are the same, followColumns() only moves the edits, and
 * horizontal scrolling only shifts the strip that holds them. m_edits and m_fieldNames run in
 * parallel, in the visual order of the columns. Header signals can arrive while an edit is
 * refiltering, so IsFiltering() decides how edits are removed.
 */
#include "flt_panel.h"

#include "flt_edit.h"
#include "flt_manager.h"
#include "quick_condition.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/dataset_model.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Also the width of the button's area, which is therefore square.
static constexpr int fltPanelHeight = 30;

// A grid with no model or one of another kind gives null, and the panel then has no edits.
static TDataSetModel *fltPanelModel(const QTableView *grid)
{
    return grid ? qobject_cast<TDataSetModel *>(grid->model()) : nullptr;
}

TFltPanel::TFltPanel(QWidget *parent)
    : QFrame(parent)
    , m_inner(new QWidget(this))
    , m_strip(new QWidget(m_inner))
    , m_buttonPanel(new QWidget(this))
    , m_btnClear(new QToolButton(m_buttonPanel))
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(fltPanelHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_inner, 1);
    layout->addWidget(m_buttonPanel);
    // The strip is in no layout: placeEdits() sets its width and placeStrip() its position, so it
    // can be wider than the widget around it.
    m_strip->setFixedHeight(fltPanelHeight);

    m_buttonPanel->setFixedWidth(fltPanelHeight);
    auto *buttonLayout = new QHBoxLayout(m_buttonPanel);
    buttonLayout->setContentsMargins(5, 5, 5, 5);
    buttonLayout->addWidget(m_btnClear);
    m_btnClear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_btnClear->setToolTip(u"Очистить фильтры"_s);
    m_btnClear->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A click on the button leaves the focus in the edit where the user was typing.
    m_btnClear->setFocusPolicy(Qt::NoFocus);
    connect(m_btnClear, &QToolButton::clicked, this, &TFltPanel::ClearFilters);
}

TFltPanel::~TFltPanel()
{
    // The edits unregister as they go; their datasets keep the rows filtered as they are.
    for (auto &connection : m_gridConnections)
        disconnect(connection);
}

QTableView *TFltPanel::Grid() const
{
    return m_grid;
}

TDataSet *TFltPanel::gridDataSet() const
{
    const TDataSetModel *model = fltPanelModel(m_grid);
    return model ? model->DataSet() : nullptr;
}

void TFltPanel::SetGrid(QTableView *grid)
{
    rebuild(grid, true);
}

void TFltPanel::RebuildEdits()
{
    rebuild(m_grid, true);
}

void TFltPanel::rebuild(QTableView *grid, bool apply)
{
    const TDataSetModel *model = fltPanelModel(grid);
    TDataSet *dataSet = model ? model->DataSet() : nullptr;
    // Read before bindGridSignals() replaces m_grid, from which it is taken.
    TDataSet *oldDataSet = gridDataSet();
    // Both datasets are suspended while the edits change and refiltered once at the end: the
    // one losing its edits must show its rows again.
    const TFltSuspension suspension(dataSet, apply);
    // With the same dataset on both sides the first guard is enough, and null makes this one idle.
    const TFltSuspension oldSuspension(oldDataSet != dataSet ? oldDataSet : nullptr, apply);

    if (grid != m_grid)
        bindGridSignals(grid);
    QHash<QString, QString> texts;
    removeEdits(texts);
    // The other panel's rebuild opens and ends its own suspension inside this one, so the dataset
    // is not refiltered at this point.
    if (grid)
        unbindOtherPanels(grid);
    // Reads m_grid, so it has to come after bindGridSignals().
    const std::vector<TColumnPlace> places = columnPlaces();
    for (const TColumnPlace &place : places)
        addEdit(place, dataSet, texts.value(place.FieldName));
    placeEdits(places);
}

void TFltPanel::bindGridSignals(QTableView *grid)
{
    for (auto &connection : m_gridConnections)
        disconnect(connection);
    m_gridConnections.clear();
    m_grid = grid;
    if (!grid)
        return;
    QHeaderView *header = grid->horizontalHeader();
    // A new column count rebuilds and applies the filters, but while an edit is refiltering it
    // goes to followColumns(), whose rebuild does not apply them. The vertical range matters
    // because a scroll bar that comes or goes changes the room for the last edit.
    m_gridConnections = {
        connect(header, &QHeaderView::sectionResized, this, &TFltPanel::followColumns),
        connect(header, &QHeaderView::sectionMoved, this, &TFltPanel::followColumns),
        connect(header, &QHeaderView::geometriesChanged, this, &TFltPanel::followColumns),
        connect(header, &QHeaderView::sectionCountChanged, this,
                [this] { IsFiltering() ? followColumns() : rebuild(m_grid, true); }),
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &TFltPanel::placeStrip),
        connect(grid->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                &TFltPanel::FitLastEdit),
    };
}

void TFltPanel::followColumns()
{
    const std::vector<TColumnPlace> places = columnPlaces();
    // Names are compared in order: a resize leaves A, B as it was and the edits just move, while
    // swapping the columns gives B, A and a rebuild, in which each text follows its field.
    bool same = places.size() == m_fieldNames.size();
    for (size_t i = 0; same && i < places.size(); ++i)
        same = places[i].FieldName == m_fieldNames[i];
    if (same)
        placeEdits(places);
    else
        rebuild(m_grid, false);
}

std::vector<TFltPanel::TColumnPlace> TFltPanel::columnPlaces() const
{
    std::vector<TColumnPlace> places;
    const TDataSetModel *model = fltPanelModel(m_grid);
    if (!model)
        return places;
    const QHeaderView *header = m_grid->horizontalHeader();
    // Goes by visual position, the order on screen after columns were moved; the header and the
    // model are then asked by logical index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // A column being hidden is first sized to nothing.
        if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0)
            continue;
        const TField *field = model->Field(logical);
        TColumnPlace place;
        place.FieldName = field ? field->FieldName() : QString();
        // A column without a field still gets a place with an empty name, and so an ignored edit,
        // which keeps the edits matched one to one with the visible columns.
        place.Filterable = field && !IsQuickFilterIgnoredType(field->DataType());
        place.Left = header->sectionPosition(logical);
        place.Width = header->sectionSize(logical);
        places.push_back(place);
    }
    return places;
}

void TFltPanel::unbindOtherPanels(QTableView *grid)
{
    QWidget *form = window();
    for (TFltPanel *other : form->findChildren<TFltPanel *>()) {
        // This panel's m_grid is already grid by now, so without the first test it would unbind
        // itself.
        if (other != this && other->m_grid == grid)
            other->SetGrid(nullptr);
    }
}

void TFltPanel::removeEdits(QHash<QString, QString> &texts)
{
    // Read once before the loop, because IsFiltering() looks through m_edits, which shrinks with
    // each step.
    const bool filtering = IsFiltering();
    while (!m_edits.empty()) {
        TFltEdit *edit = m_edits.back();
        m_edits.pop_back();
        // Edits are taken from the right, so of two columns with the same field the left one's
        // text is stored last and wins: with "x" on the left and "y" on the right, both new edits
        // get "x".
        if (!edit->FltFieldName().isEmpty() && !edit->text().isEmpty())
            texts.insert(edit->FltFieldName(), edit->text());
        if (filtering) {
            // An edit may be the one refiltering right now: it goes once its change is over.
            edit->SetFltDataSet(nullptr);
            edit->hide();
            edit->deleteLater();
        } else {
            delete edit;
        }
    }
    m_fieldNames.clear();
}

void TFltPanel::addEdit(const TColumnPlace &place, TDataSet *dataSet, const QString &text)
{
    auto *edit = new TFltEdit(m_strip);
    edit->SetFltDataSet(dataSet);
    // Setting the field name empties the edit, so the kept text is put in only afterwards. The
    // dataset is suspended by rebuild(), so that text does not refilter it.
    edit->SetFltFieldName(place.FieldName);
    if (!place.Filterable) {
        edit->SetIgnored(true);
    } else {
        edit->setText(text);
        edit->installEventFilter(this);
    }
    // Connected after the text is set, so that putting it back does not call FitLastEdit() on a
    // half-built strip.
    connect(edit, &TFltEdit::changed, this, &TFltPanel::FitLastEdit);
    // A child added to a parent that is already visible stays hidden until it is shown.
    edit->show();
    m_edits.push_back(edit);
    m_fieldNames.push_back(place.FieldName);
}

void TFltPanel::placeEdits(const std::vector<TColumnPlace> &places)
{
    if (!m_grid)
        return;
    const QHeaderView *indicator = m_grid->verticalHeader();
    const int start = m_grid->frameWidth() + (indicator->isVisible() ? indicator->width() : 0) + 1;
    int right = start;
    for (size_t i = 0; i < places.size() && i < m_edits.size(); ++i) {
        TFltEdit *edit = m_edits[i];
        const int height = qMin(edit->sizeHint().height(), fltPanelHeight - 2);
        // With a frame of 1 and a visible row header 20 wide, start is 22. A column at 100 with
        // width 80 then gets an edit at 122, 78 wide, and right becomes 202. A height of 24 puts
        // it at 3 from the top.
        edit->setGeometry(start + places[i].Left, (fltPanelHeight - height) / 2,
                          places[i].Width - 2, height);
        right = start + places[i].Left + places[i].Width;
    }
    m_strip->setFixedWidth(right);
    // The full width is kept because FitLastEdit() shrinks the edit; starting from its current
    // width would make it smaller on each call.
    m_lastEditWidth = m_edits.empty() ? 0 : m_edits.back()->width();
    FitLastEdit();
    placeStrip();
}

void TFltPanel::placeStrip()
{
    // Column positions do not change with scrolling, so the whole strip moves instead: scrolled by
    // 40, it stands at -40, and an edit at 122 in the strip appears at 82.
    if (m_grid)
        m_strip->move(-m_grid->horizontalHeader()->offset(), 0);
}

void TFltPanel::FitLastEdit()
{
    if (!m_grid || m_edits.empty())
        return;
    TFltEdit *last = m_edits.back();
    const QScrollBar *scrollBar = m_grid->verticalScrollBar();
    const int scrollWidth = scrollBar->maximum() > scrollBar->minimum()
                                ? style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                : 0;
    // With a full width of 100 and the button's 30, 68 remain, or 84 when a scroll bar of 16 is in
    // use. A column only 30 wide gives -2 without a scroll bar, and the edit is hidden.
    const int width = m_lastEditWidth - m_buttonPanel->width() - 2 + scrollWidth;
    last->setVisible(width > 0);
    if (width > 0)
        last->resize(width, last->height());
}

void TFltPanel::ClearFilters()
{
    for (TFltEdit *edit : m_edits) {
        if (!edit->text().isEmpty())
            edit->clear();
    }
}

bool TFltPanel::IsFiltering() const
{
    return std::any_of(m_edits.begin(), m_edits.end(),
                       [](const TFltEdit *edit) { return edit->IsApplying(); });
}

void TFltPanel::SetFilterValue(const QString &fieldName, const QString &value)
{
    for (TFltEdit *edit : m_edits) {
        // When two columns show the same field, the leftmost edit takes the value.
        if (edit->FltFieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            edit->setText(value);
            return;
        }
    }
    throw Exception(
        u"В \"Панели фильтров\" %1 нет фильтра по полю %2"_s.arg(objectName(), fieldName));
}

void TFltPanel::FocusFirstEdit()
{
    for (TFltEdit *edit : m_edits) {
        // Passes over ignored edits and a last edit hidden for lack of room. In a window not shown
        // yet, no edit is visible and the focus stays where it is.
        if (edit->isVisible() && edit->isEnabled() && edit->focusPolicy() != Qt::NoFocus) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool TFltPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_grid)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Moving through the rows stays possible while typing a filter.
        QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
        // The grid gets an event of its own, and returning true keeps the key from the edit, so
        // moving through the rows does not end its mark mode either.
        QCoreApplication::sendEvent(m_grid, &forwarded);
        Q_EMIT keyDown(0, key->modifiers());
        return true;
    }
    default:
        // Sent before the edit handles the key, so a receiver still finds the old text there.
        Q_EMIT keyDown(key->key(), key->modifiers());
        return QFrame::eventFilter(watched, event);
    }
}

} // namespace tarn
