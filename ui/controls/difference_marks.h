#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace tarn {

// Difference marks show the user which controls of a frame hold another value than before (or
// than a compared frame): the control gets the old value as its tooltip and the mark tag, and a
// yellow frame is drawn around it. GUI thread only.

// The tag of marked controls and of their frames; it stays on a control after the marks are
// cleared.
inline constexpr int DifferenceMarkTag = 64206;
// A widget's tag (the dynamic property "tag"; 0 when unset).
int ControlTag(const QWidget *widget);
void SetControlTag(QWidget *widget, int tag);

// The yellow frame with a gray outline drawn beside a marked control, under it, two pixels
// larger on every side; it follows the control when it moves, changes size, shows or hides.
// A child of the control's parent, which owns it.
class TDifferenceMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDifferenceMark)

public:
    // control must have a parent.
    explicit TDifferenceMark(QWidget *control);
    ~TDifferenceMark() override;

    QWidget *Control() const { return m_control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_control; // not owned
};

// Marks control unless force is off and it shows oldText already.
void MarkDifference(QWidget *control, const QString &oldText, bool force = false);
// Marks every edit of target whose text differs from the edit at the same place in source,
// nested frames compared alike, after removing target's old frames. Throws Exception
// "Нельзя сравнивать <...> и <...>" when the two are of different classes.
void MarkFrameDifferences(QWidget *target, QWidget *source);

// A remembered text and the control that showed it.
struct TControlText
{
    QString Text;
    QPointer<QWidget> Control;
};
using TControlTexts = QList<TControlText>;

// The text of an edit box, or of a grid (its rows as text, or "Строк в таблице не было"); none
// for other controls.
std::optional<QString> GetControlDisplayText(const QWidget *control);
// Appends the texts of the controls inside control, from the last child to the first,
// descending into those without a text.
void CollectControlTexts(const QWidget *control, TControlTexts &list);
// list := the texts of the controls inside panel.
void RememberFrameValues(const QWidget *panel, TControlTexts &list);
// Clears panel's marks, then marks each control whose text now differs from list: by the
// remembered controls (byObjects), or by position among panel's texts collected afresh, when
// the number of texts must not have changed (AbortWithMessage otherwise).
void MarkDifferenceInFrame(QWidget *panel, const TControlTexts &list, bool byObjects);
// Removes the frames inside panel and the tooltips of its marked controls.
void ClearDifferenceMarks(QWidget *panel);

} // namespace tarn
