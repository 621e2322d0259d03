#pragma once

#include "media/audiolevels.h"
#include "player/messageprocessor.h"
#include "util/rational.h"

#include <QUrl>

#include <memory>

class AudioPlayer;
class AudioRangePump;

namespace Media {
class Reader;
}

//! Plays the sound of a proxy file on the thread of its message processor:
//! opens it, seeks, and while playing reads ahead through a range pump whose
//! player's played-sample count is its clock. Every call runs on that thread.
class AudioPump : public Thread::MessageProcessor
{
    Q_OBJECT

public:
    explicit AudioPump(QObject *parent = nullptr);
    ~AudioPump() override;

    int tickInterval() override;
    void tick() override;

    void open(const QUrl &url);
    void play();
    void stop();
    //! Seconds from the start of the sound; refused while playing.
    void seek(const Rational &seconds);
    //! Per-channel gains: 1.0 unchanged, 0.0 silent; a channel without an
    //! entry is silent. Until the first call every channel plays unchanged.
    void setLevels(const Media::AudioLevels &levels);

    qint64 position() const { return m_position; }
    bool hasFile() const { return m_reader != nullptr; }
    AudioPlayer *player() const { return m_player.get(); }

signals:
    void playingTime(Rational seconds);
    void reachedEnd();
    void levels(Media::AudioLevels levels);
    //! The URL gave no reader or no sound: nothing is kept.
    void openFailed(QUrl url);

private:
    void setPosition(qint64 position);
    Media::AudioLevels effectiveGains() const;

    std::unique_ptr<Media::Reader> m_reader;
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<AudioRangePump> m_rangePump;
    qint64 m_position = 0;
    Media::AudioLevels m_gains;
    bool m_gainsSet = false;
};
