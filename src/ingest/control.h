#pragma once

#include "ingest/kelmpreview.h"

namespace Ingest {

class CaptureConfiguration;

//! The player of one live channel: the pictures of the channel's current source,
//! the transport keys forwarded to the server's control of that source (a tape
//! deck under remote control), and the channel's recording, started, chunked and
//! stopped through its capture configuration.
class Control : public KelmPreview
{
    Q_OBJECT

public:
    class ControlImpl;

    Control(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~Control() override;

    //! Binds the channel; null unbinds.
    void setConfiguration(CaptureConfiguration *configuration);
    CaptureConfiguration *configuration() const;

    State state() override;
    bool isPlaying() override { return speed() != 0.0; }
    double speed() override;
    bool canRecord() override;
    bool hasTransportControl() override;
    bool hasControl() override;
    bool isRecording() override;

public slots:
    void toStart() override;
    void toEnd() override;
    void rewind() override;
    void forward() override;
    void framesBack(int n) override;
    void framesForward(int n) override;
    //! While the channel records this stops the recording, not the deck.
    void stop() override;
    void play() override;
    void shuttle(double speed) override;
    void jog(int framerate) override;
    void seek(const Media::Timecode &timecode) override;
    //! True when the recording is asked for; false when refused at once.
    bool startRecord() override;
    //! True when the request to stop is sent.
    bool stopRecord() override;
    //! True when the chunk is asked for.
    bool chunkNow(const Media::Timecode &timecode) override;

protected:
    const char *socketLogName() const override { return "IngestControl"; }

private:
    ControlImpl *d;
};

} // namespace Ingest
