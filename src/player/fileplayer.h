#pragma once

#include "player/controlinterface.h"
#include "player/mediaplayerwidget.h"

#include <QPointer>


//! The base of the players of files: the transport requests become pacing
//! commands of the player widget; the input is replaced only while the
//! pacing thread is parked.
class FilePlayer : public ControlInterface
{
    Q_OBJECT

public:
    FilePlayer(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~FilePlayer() override;

    bool isLive() override;
    State state() override;
    bool isPlaying() override;
    double speed() override;
    Media::FrameRate frameRate() override;
    QString file() const { return m_file; }
    using ControlInterface::seek;
    MediaPlayerWidget *widget() const { return m_widget; }

public slots:
    void toStart() override;
    void toEnd() override;
    void rewind() override;
    void forward() override;
    void framesBack(int n) override;
    void framesForward(int n) override;
    void stop() override;
    void play() override;
    void shuttle(double speed) override;
    void seek(const Media::Timecode &timecode) override;
    void jog(int framerate) override;
    void reset() override;

protected:
    void customEvent(QEvent *event) override;
    //! Installs an input (or none) without racing the pacing thread.
    void replaceInput(FrameInput *input);
    void setFile(const QString &file) { m_file = file; }
    void setFrameRate(const Media::FrameRate &rate) { m_frameRate = rate; }
    //! Makes the view forget what it showed and announce the new start.
    void announceNewMedia();
    void goTo(qint64 frame);

private:
    // The widget may go first: a player made elsewhere outlives it.
    QPointer<MediaPlayerWidget> m_widget;
    QString m_file;
    Media::FrameRate m_frameRate;
};
