/*
 * Lets a test watch what preview code asks of its players without any real media. Both fakes
 * append a short string to calls as requests arrive, so their order can be compared as a
 * QStringList. Public fields supply the answers, and a test sets them directly before it runs the
 * code.
 */
#pragma once

// A player that records the transport requests made of it, and live players
// that record how they are bound.

#include "player/imageplayer.h"
#include "player/previewinterface.h"
#include "preview/livepreviewplayers.h"

#include <QStringList>

namespace PreviewFakes {

// Requests change no more than state and speed: seek() is recorded but leaves now as it was. The
// in, out and start times are stored without an entry in calls.
class RecordingPlayer : public PreviewInterface
{
public:
    using PreviewInterface::PreviewInterface;

    QImage getImage() override { return picture; }
    Media::Timecode currentTimecode() override { return now; }
    bool isLive() override { return false; }
    State state() override { return playerState; }
    bool isPlaying() override { return playerState == Playing; }
    double speed() override { return playerSpeed; }
    void setAspectRatio(const Media::AspectRatio &) override {}

    // Changes the state and tells listeners. play() and stop() set playerState without emitting
    // stateChanged, so a test that needs the signal calls this.
    void setState(State s)
    {
        playerState = s;
        emit stateChanged(s);
    }

    QStringList calls;
    State playerState = Stopped;
    double playerSpeed = 0.0;
    Media::Timecode now;
    Media::Timecode in;
    Media::Timecode out;
    Media::Timecode start;
    QImage picture;

    // The base's slots, overridden.
    void toStart() override { calls << QStringLiteral("toStart"); }
    void toEnd() override { calls << QStringLiteral("toEnd"); }
    void rewind() override { calls << QStringLiteral("rewind"); }
    void forward() override { calls << QStringLiteral("forward"); }
    void framesBack(int n) override { calls << QStringLiteral("back %1").arg(n); }
    void framesForward(int n) override { calls << QStringLiteral("forward %1").arg(n); }
    void stop() override
    {
        calls << QStringLiteral("stop");
        playerState = Stopped;
        playerSpeed = 0.0;
    }
    void play() override
    {
        calls << QStringLiteral("play");
        playerState = Playing;
        playerSpeed = 1.0;
    }
    // The state stays as it is: shuttle(2) on a stopped player records "shuttle 2", and
    // isPlaying() is still false.
    void shuttle(double s) override
    {
        calls << QStringLiteral("shuttle %1").arg(s);
        playerSpeed = s;
    }
    bool startRecord() override
    {
        calls << QStringLiteral("startRecord");
        return true;
    }
    bool stopRecord() override
    {
        calls << QStringLiteral("stopRecord");
        return true;
    }
    void seek(const Media::Timecode &t) override { calls << QStringLiteral("seek ") + t.toString(); }
    void setInTime(const Media::Timecode &t) override { in = t; }
    void setOutTime(const Media::Timecode &t) override { out = t; }
    void setStartTime(const Media::Timecode &t) override { start = t; }
};

// Live players as the ingest folder would make them, recording how they are
// bound; every capture takes \a route.
class FakeLivePlayers : public LivePreviewPlayers
{
public:
    // Makes an ImagePlayer whatever the kind; the kind goes to created, not to calls.
    ControlInterface *create(Kind kind, MediaPlayerWidget *widget, QObject *parent) override
    {
        created.append(kind);
        return new ImagePlayer(widget, parent);
    }
    void setConfiguration(ControlInterface *, Ingest::CaptureConfiguration *configuration) override
    {
        calls.append(configuration ? QStringLiteral("configuration") : QStringLiteral("configuration null"));
    }
    void setInputModule(ControlInterface *, Ingest::Server *server, const QUuid &id) override
    {
        // A missing server or a null id is enough for the null entry.
        calls.append(server && !id.isNull() ? QStringLiteral("source") : QStringLiteral("source null"));
    }
    void setPreviewDescription(ControlInterface *, const PreviewDescription &description) override
    {
        calls.append(description.hostAddress.isNull() ? QStringLiteral("tulvo null") : QStringLiteral("tulvo"));
    }
    // Calls found before returning, with route as it stands at that moment, so a test has to set
    // route first.
    void routeFor(const CaptureDescription &, QObject *, RouteFound found) override { found(route); }

    QList<Kind> created;
    QStringList calls;
    CaptureRoute route;
};

} // namespace PreviewFakes
