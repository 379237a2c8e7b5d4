#pragma once

#include <QTimer>
#include <QWidget>

namespace tarn {

// The looping animation the progress window shows while the length of the work is unknown:
// one of the program's clips, numbered from 1, painted frame by frame (frames 0 to StopFrame,
// then round again). Opaque clips paint on black, the others on the button-face colour.
// GUI thread only.
class TProgressAnimation final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgressAnimation)

public:
    static constexpr int StopFrame = 14;
    static constexpr int ClipCount = 3;

    explicit TProgressAnimation(QWidget *parent = nullptr);
    ~TProgressAnimation() override;

    // Loads clip (1 to ClipCount) at its first frame, stopped. Throws EArgumentError for a clip
    // the program does not have.
    void Open(int clip, bool opaque);
    void Start();
    void Stop();
    bool Active() const { return m_timer.isActive(); }
    int Clip() const { return m_clip; }
    int Frame() const { return m_frame; }
    bool Opaque() const { return m_opaque; }
    // Shows frame (0 to StopFrame) without playing: for pictures of a given moment.
    void SeekFrame(int frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nextFrame();

    QTimer m_timer;
    int m_clip = 1;
    int m_frame = 0;
    bool m_opaque = true;
};

} // namespace tarn
