/*
 * Draws three looping clips by arithmetic on a frame number, with no image files. Open chooses the
 * clip and goes back to frame 0, Start and Stop drive the timer, and nextFrame moves m_frame on at
 * each tick. Open, nextFrame and SeekFrame only set state and call update(); the drawing happens
 * in paintEvent, which fills the ground, picks the ink and hands area and frame to one clip
 * painter. The clip painters keep nothing between calls, so a frame looks the same played or
 * sought.
 */
#include "progress_animation.h"

#include <platform/core/exceptions.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Both ends count: frames 0 to 14 make 15.
static constexpr int kAnimationFrames = TProgressAnimation::StopFrame + 1;

// Clip 1: a ring of dots turning, each fading behind the brightest one.
static void paintSpinnerClip(QPainter &painter, const QRectF &area, int frame, const QColor &ink)
{
    const QPointF centre = area.center();
    const qreal radius = area.height() * 0.36;
    for (int i = 0; i < kAnimationFrames; ++i) {
        // The quarter turn taken off puts dot 0 at the top; y grows downwards, so a higher i lies
        // further clockwise.
        const double angle = 2 * std::numbers::pi * i / kAnimationFrames - std::numbers::pi / 2;
        // Steps since dot i was the brightest. Adding kAnimationFrames keeps the remainder from
        // going negative: at frame 2, dot 14 gives (2 - 14 + 15) % 15 = 3.
        const int age = (frame - i + kAnimationFrames) % kAnimationFrames;
        QColor dot = ink;
        // Age 0 is solid and age 3 half faded; from age 6 on, the floor of 0.12 keeps the dot
        // faintly visible.
        dot.setAlphaF(std::max(0.12, 1.0 - age / 6.0));
        painter.setBrush(dot);
        painter.setPen(Qt::NoPen);
        const QPointF at(centre.x() + radius * std::cos(angle),
                         centre.y() + radius * std::sin(angle));
        painter.drawEllipse(at, area.height() * 0.06, area.height() * 0.06);
    }
}

static void paintFolder(QPainter &painter, const QRectF &box, const QColor &fill)
{
    QPainterPath folder;
    folder.moveTo(box.left(), box.top() + box.height() * 0.2);
    folder.lineTo(box.left() + box.width() * 0.35, box.top() + box.height() * 0.2);
    folder.lineTo(box.left() + box.width() * 0.45, box.top());
    folder.lineTo(box.right(), box.top());
    folder.lineTo(box.right(), box.bottom());
    folder.lineTo(box.left(), box.bottom());
    folder.closeSubpath();
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawPath(folder);
}

// Clip 2: a sheet flying in an arc from one folder into the other.
static void paintCopyClip(QPainter &painter, const QRectF &area, int frame, const QColor &ink)
{
    const qreal size = area.height() * 0.6;
    const QRectF from(area.left() + area.width() * 0.12, area.bottom() - size - 4, size * 1.2,
                      size);
    const QRectF into(area.right() - area.width() * 0.12 - size * 1.2, from.top(), size * 1.2,
                      size);
    const QColor folderColour(0xE8, 0xC0, 0x4A);
    paintFolder(painter, from, folderColour);
    paintFolder(painter, into, folderColour);

    // The sheet leaves one folder's middle and lands in the other's, its arc kept inside.
    const QSizeF sheetSize(size * 0.5, size * 0.65);
    // At the top of the arc this puts the sheet's upper edge 1 pixel below the area's top.
    const qreal lift = from.center().y() - area.top() - sheetSize.height() / 2 - 1;
    // The cast avoids an integer division that would stay 0 until the last frame. Frame 7 gives t
    // = 0.5, where the sine is 1 and the lift full.
    const qreal t = static_cast<qreal>(frame) / TProgressAnimation::StopFrame;
    const QPointF centre(from.center().x() + (into.center().x() - from.center().x()) * t,
                         from.center().y() - std::sin(t * std::numbers::pi) * lift);
    const QRectF sheet(centre - QPointF(sheetSize.width() / 2, sheetSize.height() / 2), sheetSize);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    for (int line = 1; line <= 3; ++line) {
        const qreal ly = sheet.top() + sheet.height() * line / 4.0;
        painter.drawLine(QPointF(sheet.left() + 3, ly), QPointF(sheet.right() - 3, ly));
    }
}

// Clip 3: a run of blocks filling from the left, then emptying.
static void paintBlocksClip(QPainter &painter, const QRectF &area, int frame, const QColor &ink)
{
    constexpr int blocks = 8;
    // Frames 0 to 7 light 1 to 8 blocks; frame 8 lights 15 - 8 - 1 = 6 and frame 14 none, so the
    // next round starts from an empty row.
    const int lit = frame < blocks ? frame + 1 : kAnimationFrames - frame - 1;
    const qreal gap = 4;
    const qreal width = (area.width() * 0.8 - gap * (blocks - 1)) / blocks;
    const qreal height = area.height() * 0.4;
    const qreal left = area.left() + area.width() * 0.1;
    const qreal top = area.center().y() - height / 2;
    for (int i = 0; i < blocks; ++i) {
        const QRectF block(left + i * (width + gap), top, width, height);
        painter.setPen(QPen(ink.darker(130), 1));
        painter.setBrush(i < lit ? ink : Qt::transparent);
        painter.drawRect(block);
    }
}

TProgressAnimation::TProgressAnimation(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(70);
    connect(&m_timer, &QTimer::timeout, this, &TProgressAnimation::nextFrame);
}

TProgressAnimation::~TProgressAnimation() = default;

void TProgressAnimation::Open(int clip, bool opaque)
{
    // Checked before any member changes, so a refused clip leaves the current one in place.
    if (clip < 1 || clip > ClipCount)
        throw EArgumentError(u"Нет анимации PROGRESS_AVI_%1"_s.arg(clip));
    m_clip = clip;
    m_opaque = opaque;
    m_frame = 0;
    update();
}

void TProgressAnimation::Start()
{
    m_timer.start();
}

void TProgressAnimation::Stop()
{
    m_timer.stop();
}

void TProgressAnimation::SeekFrame(int frame)
{
    m_frame = std::clamp(frame, 0, StopFrame);
    update();
}

void TProgressAnimation::nextFrame()
{
    m_frame = (m_frame + 1) % kAnimationFrames;
    update();
}

void TProgressAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_opaque ? QColor(Qt::black) : palette().color(QPalette::Button));
    const QColor ink = m_opaque ? QColor(0x9C, 0xD4, 0xFF) : palette().color(QPalette::Highlight);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    switch (m_clip) {
    case 1:
        paintSpinnerClip(painter, area, m_frame, ink);
        break;
    case 2:
        paintCopyClip(painter, area, m_frame, ink);
        break;
    // Clip 3, as Open admits only 1 to ClipCount; a further clip needs its own case or it paints
    // as blocks.
    default:
        paintBlocksClip(painter, area, m_frame, ink);
        break;
    }
}

} // namespace tarn
