/*
 * Compares the texts controls show and marks those that differ, either between two frames of one
 * class or between two moments of one panel. For the second way RememberFrameValues has to fill
 * the list before the values change, and MarkDifferenceInFrame reads it afterwards. Both ways end
 * in MarkDifference, which tags the control and puts a TDifferenceMark beside it. A mark is a
 * sibling of its control, so it turns up among the frame's widgets and has to be left out when
 * controls are paired by position.
 */
#include "difference_marks.h"

#include "control_access.h"

#include <ui/grid/filtered_grid.h>
#include <ui/grid/grid_text.h>

#include <foundation/widgets/data/dataset_model.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <platform/core/exceptions.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ControlTag and SetControlTag must share this one key: with two spellings a marked control would
// read 0 and ClearDifferenceMarks would pass it by.
static const char *dmTagProperty()
{
    return "tag";
}

// The light yellow a marked grid is painted with.
static QColor dmMarkedGridColor()
{
    return QColor(0xFF, 0xFF, 0xCA);
}

int ControlTag(const QWidget *widget)
{
    return widget->property(dmTagProperty()).toInt();
}

void SetControlTag(QWidget *widget, int tag)
{
    widget->setProperty(dmTagProperty(), tag);
}

TDifferenceMark::TDifferenceMark(QWidget *control)
    : QWidget(control->parentWidget())
    , m_control(control)
{
    Q_ASSERT(control->parentWidget());
    SetControlTag(this, DifferenceMarkTag);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    control->installEventFilter(this);
    // The mark is a child of the control's parent, not of the control, so it would otherwise
    // outlive a control deleted on its own.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

TDifferenceMark::~TDifferenceMark() = default;

// Both widgets have the same parent, so the geometry is in the same coordinates and stackUnder is
// allowed. A control at (10, 10) of 100 x 20 gets a mark at (8, 8) of 104 x 24. isHidden() is
// asked instead of isVisible(), so a mark made before the window is shown still appears with it.
void TDifferenceMark::follow()
{
    setGeometry(m_control->geometry().adjusted(-2, -2, 2, 2));
    stackUnder(m_control);
    setVisible(!m_control->isHidden());
}

bool TDifferenceMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Once the control is gone m_control is null and fails this test, which keeps follow()
        // from dereferencing it.
        if (watched == m_control)
            follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TDifferenceMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::yellow);
    painter.setPen(Qt::gray);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height: on a mark
    // 104 wide, a width of 103 puts the right line on the last column, 103.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// force is for callers that have compared already, as MarkDifferenceInFrame does with
// GetControlDisplayText. Each call adds another TDifferenceMark, so the callers here remove the
// old ones first.
void MarkDifference(QWidget *control, const QString &oldText, bool force)
{
    if (!control)
        return;
    if (!force && ControlText(control).value_or(QString()) == oldText)
        return;
    // Qt shows no tooltip for an empty text, so an empty old value is put into words.
    control->setToolTip(oldText.isEmpty() ? u"Значения не было"_s : oldText);
    SetControlTag(control, DifferenceMarkTag);
    if (qobject_cast<QAbstractItemView *>(control))
        SetControlColor(control, dmMarkedGridColor());
    if (control->parentWidget())
        new TDifferenceMark(control);
}

static bool dmIsEditBox(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) ||
           qobject_cast<const QAbstractSpinBox *>(control) ||
           qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control);
}

// The frame's own controls without the marks of an earlier comparison, which are removed:
// both frames then list their controls alike.
static QList<QWidget *> dmUnmarkedControls(const QWidget *frame, bool removeMarks)
{
    QList<QWidget *> controls;
    for (QWidget *control : OwnedControls(frame)) {
        if (!qobject_cast<TDifferenceMark *>(control))
            controls.append(control);
        else if (removeMarks)
            delete control;
    }
    return controls;
}

void MarkFrameDifferences(QWidget *target, QWidget *source)
{
    const QString targetClass = QString::fromLatin1(target->metaObject()->className());
    const QString sourceClass = QString::fromLatin1(source->metaObject()->className());
    if (targetClass != sourceClass)
        throw Exception(u"Нельзя сравнивать <%1> и <%2>"_s.arg(targetClass, sourceClass));
    // Both lists are snapshots, so the marks added in the loop don't shift the pairing of
    // positions. The source keeps its own marks; they are only left out of its list.
    const QList<QWidget *> targets = dmUnmarkedControls(target, true);
    const QList<QWidget *> sources = dmUnmarkedControls(source, false);
    for (qsizetype i = std::min(targets.size(), sources.size()) - 1; i >= 0; --i) {
        if (dmIsEditBox(targets[i]))
            MarkDifference(targets[i], ControlText(sources[i]).value_or(QString()));
        else if (IsFrame(targets[i]))
            MarkFrameDifferences(targets[i], sources[i]);
    }
}

std::optional<QString> GetControlDisplayText(const QWidget *control)
{
    if (dmIsEditBox(control))
        return ControlText(control);
    if (const auto *grid = qobject_cast<const TFiltereddxDBGrid *>(control)) {
        const QString text = GridToText(*grid);
        return grid->DataModel() && grid->DataModel()->rowCount() > 0
                   ? text
                   : u"Строк в таблице не было"_s;
    }
    // No value, unlike an empty text, tells CollectControlTexts to look inside the control.
    return std::nullopt;
}

// An edit A followed by a group holding C and D gives D, C, A. Comparing by position relies on
// this order being the same at each collection.
void CollectControlTexts(const QWidget *control, TControlTexts &list)
{
    const QList<QWidget *> children = ChildControls(control);
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (const std::optional<QString> text = GetControlDisplayText(*child))
            list.append({*text, *child});
        else
            CollectControlTexts(*child, list);
    }
}

void RememberFrameValues(const QWidget *panel, TControlTexts &list)
{
    list.clear();
    CollectControlTexts(panel, list);
}

void MarkDifferenceInFrame(QWidget *panel, const TControlTexts &list, bool byObjects)
{
    ClearDifferenceMarks(panel);
    if (byObjects) {
        // A remembered control destroyed since then has become a null QPointer and is skipped.
        for (const TControlText &entry : list) {
            if (entry.Control &&
                GetControlDisplayText(entry.Control).value_or(QString()) != entry.Text)
                MarkDifference(entry.Control, entry.Text, true);
        }
        return;
    }
    TControlTexts current;
    CollectControlTexts(panel, current);
    // The loop below indexes list by current's positions, so it must not be reached with unequal
    // counts.
    if (current.size() != list.size())
        AbortWithMessage(u"MarkDifferenceInFrame Изменилось число текстовых компонентов!"_s);
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].Text != list[i].Text)
            MarkDifference(current[i].Control, list[i].Text, true);
    }
}

void ClearDifferenceMarks(QWidget *panel)
{
    // Marks go first, so that the second search can't return deleted widgets. Both searches reach
    // every depth, nested frames included.
    qDeleteAll(panel->findChildren<TDifferenceMark *>());
    for (QWidget *widget : panel->findChildren<QWidget *>()) {
        if (ControlTag(widget) != DifferenceMarkTag)
            continue;
        widget->setToolTip(QString());
        if (qobject_cast<QAbstractItemView *>(widget))
            SetControlLook(widget, TControlLook::Editable);
    }
}

} // namespace tarn
