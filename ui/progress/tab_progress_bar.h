#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tarn {

// A percentage bar painted by hand: a frame in one of three styles, an optional band in the
// widget's own colour inside it, the empty part in BackColor and the filled part in BarColor
// (or a gradient between the two), and a caption that changes colour where the bar passes
// under it. Progress is set as a percentage or as parts done of a total. GUI thread only.
class TabProgressBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabProgressBar)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(QColor BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(TProgressBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(TCaptionStyle CaptionStyle READ CaptionStyle WRITE SetCaptionStyle)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool GradientFill READ GradientFill WRITE SetGradientFill)
    Q_PROPERTY(int InteriorOffset READ InteriorOffset WRITE SetInteriorOffset)
    Q_PROPERTY(TProgressOrientation Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(int PartsComplete READ PartsComplete WRITE SetPartsComplete)
    Q_PROPERTY(int Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE SetShowPercent)
    Q_PROPERTY(int TotalParts READ TotalParts WRITE SetTotalParts)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    enum class TProgressBorderStyle { bsFlat, bsCtl3D, bsStatusControl };
    Q_ENUM(TProgressBorderStyle)
    // cpFixed: the text centred in the widget; cpFloat: riding on the moving end of the bar.
    enum class TCaptionStyle { cpFixed, cpFloat };
    Q_ENUM(TCaptionStyle)
    // poVertical grows upwards.
    enum class TProgressOrientation { poHorizontal, poVertical };
    Q_ENUM(TProgressOrientation)

    explicit TabProgressBar(QWidget *parent = nullptr);
    ~TabProgressBar() override;

    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &color);
    QColor BarColor() const { return m_barColor; }
    void SetBarColor(const QColor &color);
    // bsStatusControl with no margin gives a margin of 2; leaving it with a margin of 2 takes
    // the margin back to 0.
    TProgressBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TProgressBorderStyle style);
    // Margin inside the widget, in pixels; a negative value is ignored.
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    TCaptionStyle CaptionStyle() const { return m_captionStyle; }
    void SetCaptionStyle(TCaptionStyle style);
    // True for bsCtl3D; setting it chooses bsCtl3D or bsFlat.
    bool Ctl3D() const { return m_borderStyle == TProgressBorderStyle::bsCtl3D; }
    void SetCtl3D(bool value);
    bool GradientFill() const { return m_gradientFill; }
    void SetGradientFill(bool value);
    // Width of the band in the widget's own colour just inside the frame (0 to 255).
    int InteriorOffset() const { return m_interiorOffset; }
    void SetInteriorOffset(int offset);
    TProgressOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TProgressOrientation orientation);
    // Capped to 0..TotalParts; sets Percent (0 while TotalParts is 0).
    int PartsComplete() const { return m_partsComplete; }
    void SetPartsComplete(int parts);
    // Capped to 0..100.
    int Percent() const { return m_percent; }
    void SetPercent(int percent);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool value);
    bool ShowPercent() const { return m_showPercent; }
    void SetShowPercent(bool value);
    // Resets PartsComplete and Percent to 0.
    int TotalParts() const { return m_totalParts; }
    void SetTotalParts(int total);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);

    // The text the bar shows: the caption when shown, then the percentage ("Load45%").
    QString DisplayText() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void PercentChange(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int frameThickness() const;
    QRect innerRect() const;
    QRect filledRect(const QRect &inner) const;
    void drawFrame(QPainter &painter, const QRect &outer) const;
    void drawBar(QPainter &painter, const QRect &inner, const QRect &filled) const;
    void drawText(QPainter &painter, const QRect &inner, const QRect &filled) const;

    QColor m_backColor;
    QColor m_barColor;
    TProgressBorderStyle m_borderStyle = TProgressBorderStyle::bsCtl3D;
    int m_borderWidth = 0;
    TCaptionStyle m_captionStyle = TCaptionStyle::cpFixed;
    bool m_gradientFill = false;
    int m_interiorOffset = 0;
    TProgressOrientation m_orientation = TProgressOrientation::poHorizontal;
    int m_partsComplete = 0;
    int m_percent = 0;
    bool m_showCaption = false;
    bool m_showPercent = true;
    int m_totalParts = 0;
    QString m_caption;
};

} // namespace tarn
