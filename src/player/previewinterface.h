#pragma once

#include "media/aspectratio.h"
#include "media/timecode.h"

#include <QImage>
#include <QObject>

//! The transport interface behind which every player and live preview
//! stands: it reports a state and a position and takes transport requests.
//! The slots run on the GUI thread.
class PreviewInterface : public QObject
{
    Q_OBJECT

public:
    enum State { Invalid = 0, Stopped = 1, Playing = 2, Rewinding = 3, FastForward = 4, Recording = 5 };
    Q_ENUM(State)

    explicit PreviewInterface(QObject *parent = nullptr);
    ~PreviewInterface() override;

    virtual QImage getImage() = 0;
    virtual Media::Timecode currentTimecode() = 0;
    virtual bool canRecord();
    virtual bool hasTransportControl();
    virtual bool hasControl();
    virtual bool isLive() = 0;
    virtual State state() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isRecording();
    virtual double speed() = 0;
    virtual void setAspectRatio(const Media::AspectRatio &ratio) = 0;

signals:
    void durationChanged();
    void stateChanged(PreviewInterface::State newState);
    void canRecordChanged(bool canRecord);
    void controlChanged(bool hasControl);
    //! A recording asked for is starting (\a starting) or has ended its start;
    //! \a text says which, and why a start failed.
    void recordingStartChanged(bool starting, const QString &text);

public slots:
    virtual void toStart() = 0;
    virtual void toEnd() = 0;
    virtual void rewind() = 0;
    virtual void forward() = 0;
    virtual void framesBack(int n) = 0;
    virtual void framesForward(int n) = 0;
    virtual void stop() = 0;
    virtual void play() = 0;
    virtual void shuttle(double speed) = 0;
    virtual bool startRecord();
    virtual bool stopRecord();
    virtual bool chunkNow(const Media::Timecode &timecode);
    virtual void seek(const Media::Timecode &timecode) = 0;
    virtual void setInTime(const Media::Timecode &timecode) = 0;
    virtual void setOutTime(const Media::Timecode &timecode) = 0;
    virtual void setStartTime(const Media::Timecode &timecode) = 0;
};

Q_DECLARE_METATYPE(PreviewInterface::State)
