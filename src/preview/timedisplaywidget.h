#pragma once

#include "media/timecode.h"

#include <QWidget>

//! Timecodes painted large from cached glyphs: the current position alone
//! (mode 0), or in point, duration, out point and current position (modes 1
//! and 2), with an optional inline editor over the current position.
class TimeDisplayWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int mode READ mode WRITE setMode)
public:
    explicit TimeDisplayWidget(QWidget *parent = nullptr, int mode = 0);
    ~TimeDisplayWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int mode() const;
    void setMode(int mode);
    Media::Timecode currentTimecode() const;

    //! Draws text with one cached pixmap per glyph of the painter's pen and font.
    static void drawTimeCodeText(QPainter &painter, const QRect &rect, const QString &text);

signals:
    void currentTimecodeEdited(Media::Timecode);

public slots:
    void setInTime(Media::Timecode timecode);
    void setOutTime(Media::Timecode timecode);
    void setCurrentTimecode(Media::Timecode timecode);
    void setCurrentTimecodeEditorEnabled(bool enabled);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateMetrics();
    void layoutFields(const QSize &size);
    void updateDuration();

    class TimeDisplayWidgetPrivate;
    TimeDisplayWidgetPrivate *d;
};
