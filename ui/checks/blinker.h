#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QVariant>

class QWidget;

namespace tarn {

class TFiltereddxDBGrid;

// Makes a control blink once to show the user where it is: Blink highlights it in red and
// restores its look after blinkMs by a timer, without blocking. The blinker is a child of its
// control and deletes itself when done, so a control destroyed meanwhile takes the blinker
// (and its pending timer) with it. GUI thread.
class TBlinker : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBlinker)

public:
    static constexpr int blinkMs = 600;

    // With focus, the control gets the focus (scrolled into view) and keeps it afterwards.
    TBlinker(QWidget *control, bool focus);

    // Starts the blink; the blinker frees itself once the look is restored.
    void Blink();

protected:
    QWidget *Control() const { return m_control; }
    // Saves the control's colour and paints it red.
    virtual void Highlight();
    // Puts the saved colour back.
    virtual void Restore();

private:
    void finish();
    bool canFocus() const;

    QPointer<QWidget> m_control;
    bool m_focus = false;
    QColor m_color;
};

// A button blinks through its caption: red and bold.
class TButtonBlinker final : public TBlinker
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TButtonBlinker)

public:
    using TBlinker::TBlinker;

protected:
    void Highlight() override;
    void Restore() override;

private:
    QPalette m_palette;
    QFont m_font;
};

// A grid blinks its row with keyField = keyValue, found in the grid's dataset: the row becomes
// current and its selection red. Without such a row it blinks as a whole, as TBlinker.
class TGridBlinker final : public TBlinker
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGridBlinker)

public:
    TGridBlinker(TFiltereddxDBGrid *grid, const QVariant &keyValue, const QString &keyField,
                 bool focus);

protected:
    void Highlight() override;
    void Restore() override;

private:
    TFiltereddxDBGrid *grid() const;

    bool m_rowMode = false;
    QPalette m_palette;
};

// The blinker that fits control (button, grid or any other), not yet started.
TBlinker *MakeBlinker(QWidget *control, bool focus, const QString &keyField,
                      const QVariant &keyValue);

} // namespace tarn
