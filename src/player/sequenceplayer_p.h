#pragma once

#include "player/sequenceplayer.h"

#include <QDateTime>
#include <QEvent>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class ImagePlayer;

//! One entry of the sequence as the player measures it. Frames count from
//! the clip's start timecode; the out frame is inclusive.
struct SequencePlayer::EntryRecord
{
    ControlInterface *player = nullptr;
    qint32 inFrame = 0;
    qint32 outFrame = 0;
    qint32 position = -1;
    qint32 entryId = -1;
    Kelm::ClipPtr clip;
    QDateTime lastUsed;
    bool wanted = false;

    qint32 length() const { return outFrame - inFrame + 1; }
};

//! Makes entry players ahead of need, one at a time in the order asked, so
//! that opening a proxy over the network never stalls the picture; finished
//! players move to the GUI thread before they are announced.
class PlayerCreationThread : public QThread
{
    Q_OBJECT

public:
    PlayerCreationThread(QObject *owner, MediaPlayerWidget *widget);
    ~PlayerCreationThread() override;

    //! Takes a finished player of the clip out of the thread's hands.
    ControlInterface *getPlayer(const Kelm::ClipPtr &clip);
    //! Queues the clip unless it is queued or its player is waiting.
    void request(const Kelm::ClipPtr &clip);
    //! The clips whose player could not be made since the last call, each
    //! with why in words for the user.
    QList<QPair<Kelm::ClipPtr, QString>> takeFailures();
    void requestStop();

    struct Created
    {
        std::unique_ptr<ControlInterface> player;
        Kelm::ClipPtr clip;
        bool taken = false;
    };

protected:
    void run() override;

private:
    QObject *m_owner;
    QPointer<MediaPlayerWidget> m_widget;
    std::atomic<bool> m_stopRequested{false};
    QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Kelm::ClipPtr> m_queuedClips;
    std::vector<Created> m_createdPlayers;
    QList<QPair<Kelm::ClipPtr, QString>> m_failures;
};

class SequencePlayer::SequencePlayerPrivate : public QObject
{
    Q_OBJECT

public:
    SequencePlayerPrivate(SequencePlayer *owner, MediaPlayerWidget *widget);
    ~SequencePlayerPrivate() override;

    SequencePlayer *q;
    Kelm::SequencePtr sequence;
    mutable QMutex mutex;
    //! Held by getFrame across the fetch of the entry player in `fetching`.
    QMutex fetchLock;
    std::atomic<ControlInterface *> fetching{nullptr};
    QList<ControlInterface *> players;
    QList<EntryRecord *> records;
    std::unique_ptr<PlayerCreationThread> creationThread;
    QPointer<MediaPlayerWidget> widget;
    std::atomic<qint32> currentFrame{0};
    std::atomic<bool> positionSet{false};
    qint32 storedEntryPosition = -1;
    qint32 storedEntryId = -1;
    qint32 storedClipFrame = -1;
    double storedSpeed = 0.0;
    std::atomic<bool> rebuilding{false};
    std::atomic<bool> assigning{false};
    qint32 maxPlayers = 10;
    bool preroll = true;
    bool asyncPlayers = true;
    std::atomic<bool> newFrameOnce{true};
    //! The last answer of hasNewFrame().
    std::atomic<bool> lastNewFrame{true};
    ImagePlayer *gapPlayer = nullptr;
    std::atomic<bool> normalSpeed{false};

    //! What an entry's card says while its player is made: the proxy's
    //! server and how long it is waited for; empty for the card's own words.
    QString cardText(const Kelm::ClipPtr &clip, bool opening) const;
    //! Puts cards with the words in place of the clip's cards.
    void replaceCards(const Kelm::ClipPtr &clip, const QString &text);

signals:
    void newPlayerNeeded();

public slots:
    void onNewPlayerNeeded();
    void onEntryAdded(Kelm::SequenceEntry db_entry, int pos);
    void onEntryRemoved(Kelm::SequenceEntry db_entry, int pos);
    void onEntryMoved(Kelm::SequenceEntry db_entry, int from, int to);
    void onEntryInChanged(Kelm::SequenceEntry db_entry, bool setFrame);
    void onEntryOutChanged(Kelm::SequenceEntry db_entry, bool setFrame);
    void initNewSequence();
    void onSequenceEntriesChanged();
    void onClipChanged(Kelm::Field field);

protected:
    bool event(QEvent *event) override;

private:
    void onEntryBoundChanged(const Kelm::SequenceEntry &entry, bool setFrame, bool isOut);
};
