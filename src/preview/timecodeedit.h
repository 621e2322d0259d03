#pragma once

#include "media/framerate.h"
#include "media/timecode.h"

#include <QTimeEdit>

//! Hours, minutes, seconds and frames of a timecode at a frame rate; the frame
//! number lives in the milliseconds section of the time edit.
class TimecodeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    explicit TimecodeEdit(QWidget *parent = nullptr);
    ~TimecodeEdit() override;

    Media::Timecode timecode() const;
    Media::FrameRate frameRate() const { return m_rate; }
    void adjustMinimumWidth();

    QValidator::State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

signals:
    void timecodeChanged(Media::Timecode tc);
    void timecodeEdited(Media::Timecode tc);

public slots:
    void setFrameRate(Media::FrameRate rate);
    void setTimecode(Media::Timecode timecode);
    void setDuration(Media::Timecode duration);
    void onTimeChanged(const QTime &time);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    //! The four fields of a "hh:mm:ss:ff" text, brought into the rate's range;
    //! false when the text has another shape.
    bool normalise(const QString &text, int fields[4]) const;
    void showFields(int hours, int minutes, int seconds, int frames);

    Media::FrameRate m_rate = Media::FrameRate(8);
    qint32 m_digits = 0;
    mutable bool m_fixing = false;
};
