#pragma once

#include "media/audiolevels.h"
#include "media/timecode.h"

#include <QEvent>

//! Posted by the pacing thread to the player widget: the frame now shown and
//! the peak levels of its sound.
class ShowFrameEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1000);
    ShowFrameEvent(const Media::Timecode &timecode, const Media::AudioLevels &levels)
        : QEvent(EventType), m_timecode(timecode), m_levels(levels)
    {
    }
    const Media::Timecode &timecode() const { return m_timecode; }
    const Media::AudioLevels &levels() const { return m_levels; }

private:
    Media::Timecode m_timecode;
    Media::AudioLevels m_levels;
};

//! Posted by the pacing thread to the player: its transport state may have
//! changed and is to be asked again.
class StateChangeEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1001);
    explicit StateChangeEvent(qint32 state = 0) : QEvent(EventType), m_state(state) {}
    qint32 state() const { return m_state; }

private:
    qint32 m_state;
};

//! Asks a view, from whatever thread, to take what was handed to it and
//! repaint on the GUI thread.
class ThreadSafeUpdateEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1007);
    ThreadSafeUpdateEvent() : QEvent(EventType) {}
};

//! Posted by a sequence player's creation thread to the sequence player: an
//! entry player it was asked for is ready to be taken, or could not be made.
class PlayerCreatedEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 2);
    explicit PlayerCreatedEvent(bool failed = false) : QEvent(EventType), failed(failed) {}
    //! Only a failure to report: asking for the player again at once would
    //! only fail again.
    const bool failed;
};
