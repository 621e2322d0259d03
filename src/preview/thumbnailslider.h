#pragma once

#include <QSlider>

//! A horizontal slider with a thin groove, five ticks above and below it and a
//! pixmap handle; the asset views choose their thumbnail size with it.
class ThumbnailSlider : public QSlider
{
    Q_OBJECT
public:
    explicit ThumbnailSlider(QWidget *parent = nullptr);
    ~ThumbnailSlider() override;

    //! Left edge of the handle for the current value in a slider of this width.
    int handleLeft(int handleWidth) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class ThumbnailSliderImpl;
    ThumbnailSliderImpl *d;
};
