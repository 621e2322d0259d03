#pragma once

#include "assets/sequence.h"
#include "player/fileplayer.h"

class ImagePlayer;

//! Plays a sequence as one piece of media: maps the sequence position to an
//! entry and a frame of its clip and forwards seeks and fetches to the file
//! player of that entry's clip (one per clip, made ahead of need); a black
//! card answers in gaps. Edits of the sequence are followed while it plays,
//! keeping the picture on the same entry and clip frame.
class SequencePlayer : public FilePlayer
{
    Q_OBJECT

public:
    class SequencePlayerPrivate;
    struct EntryRecord;

    SequencePlayer(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~SequencePlayer() override;

    bool isValid() override;
    //! No valid media (0) while no valid sequence is held, though its gap
    //! card could be shown: there is nothing to play.
    State state() override;
    bool readsOverNetwork() override;
    //! Alternates its answer once after each restore of the position, so that
    //! the pacing thread shows the picture again.
    bool hasNewFrame() override;
    //! Positions count frames from the start of the sequence.
    bool seek(int frame, bool relative) override;
    using FilePlayer::seek;
    int currentFrame() override;
    void shutdown() override;
    Media::Frame getFrame() override;
    void setInputSpeed(double speed) override;

    //! The frame input of the entry player under the position, the gap
    //! card's when the position is in no entry or its entry has no player.
    FrameInput *currentInput();
    Kelm::SequencePtr sequence() const;
    //! The entry players now open, which the sequence player owns.
    QList<ControlInterface *> entryPlayers() const;
    //! The player of the entry under the position; null when there is none.
    ControlInterface *currentEntryPlayer() const;
    ImagePlayer *gapPlayer() const;
    int maxPlayers() const;
    bool prerollPlayers() const;
    bool asyncPlayers() const;

    //! A proxy streamer (with "play-proxy-file" on and a proxy name) or a
    //! local-file player for the clip; null when neither can be made. Runs on
    //! the creation thread or the GUI thread.
    //! Null when the clip's media cannot be opened; then `failure`, when
    //! given, says why in words for the user (empty when there is nothing
    //! more to say than that the clip has no proxy).
    static ControlInterface *createPlayerForClip(Kelm::ClipPtr clip, MediaPlayerWidget *widget,
                                                 QString *failure = nullptr);

public slots:
    void setSequence(Kelm::SequencePtr sequence);
    void reset() override;

private:
    friend class SequencePlayerPrivate;
    friend class PlayerCreationThread;

    //! Measures the record from the entry's in and out times; true when a
    //! frame number changed. Keeps it as it is while the clip is not loaded.
    static bool updateRecordFrames(EntryRecord *record, const Kelm::SequenceEntry &entry);
    //! A new record for the entry, at index pos (appended when outside).
    //! Under the private mutex.
    void addEntry(const Kelm::SequenceEntry &entry, int pos);
    //! An open player of the clip, a finished one of the creation thread, or
    //! the clip's placeholder. Under the private mutex.
    ControlInterface *playerForClip(const Kelm::ClipPtr &clip);
    //! Gives every wanted record a player; true when any changed.
    bool assignPlayers();
    void updateFrameCounts();
    void storeCurrentPos();
    void restoreCurrentPos();
    void rebuild();
    //! Moves the widget's picture to the position, when this player is the
    //! widget's.
    void showPosition();
    //! The record under the position and the position inside it; null when
    //! there is none. Under the private mutex.
    EntryRecord *current(int *offset = nullptr) const;
    EntryRecord *recordAt(qint64 frame, int *offset) const;
    ControlInterface *currentPlayerLocked() const;
    //! Takes the fetch lock, aborting a fetch of an entry player under way;
    //! the caller unlocks d->fetchLock.
    void lockOutFetch();
    //! Deletes entry players that no list holds any more, once no fetch reads them.
    void deletePlayers(const QList<ControlInterface *> &players, bool resetFirst);

    SequencePlayerPrivate *d;
};
