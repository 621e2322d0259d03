#pragma once

#include <QWidget>

//! The level of one audio channel as a bar on a -40 dB to 0 dB scale: a dark
//! image always drawn, a lit one revealed up to the level.
class AudioChannel : public QWidget
{
    Q_OBJECT
public:
    explicit AudioChannel(QWidget *parent = nullptr);
    ~AudioChannel() override;

    //! Linear amplitude, 0.0 to 1.0 full scale; values outside are clamped.
    void setLevel(double level);
    double level() const;
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const;
    void setPixmaps(const QPixmap &lit, const QPixmap &background);

    //! The part of the bar lit at a level: 0 at -40 dB or below, 1 at full scale.
    static double litFraction(double level);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class AudioChannelPrivate;
    AudioChannelPrivate *d;
};
