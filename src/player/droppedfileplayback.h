#pragma once

#include <QObject>

#include <memory>

class LocalFilePlayer;
class MediaPlayerWidget;

namespace Util {
class BackgroundWork;
}

//! Plays the media files dropped on a player widget: each one opens in a
//! local file player, which is attached to the widget and plays from its
//! start. A file that does not open leaves the widget as it was.
//!
//! A dropped file may lie on a mount that hangs (a pulled card, a silent
//! share): it is opened on a worker, and the widget goes on meanwhile. A file
//! dropped while an earlier one still opens replaces it: the earlier one does
//! not play when it comes.
class DroppedFilePlayback : public QObject
{
    Q_OBJECT

public:
    DroppedFilePlayback(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~DroppedFilePlayback() override;

    LocalFilePlayer *player() const { return m_player; }

public slots:
    void play(const QString &path);

signals:
    //! The file dropped last has been opened and plays (\a played true), or
    //! could not be opened and the widget is as it was.
    void opened(const QString &path, bool played);

private:
    struct Opening;
    void onOpened();

    MediaPlayerWidget *m_widget;
    LocalFilePlayer *m_player;
    Util::BackgroundWork *m_open;
    std::shared_ptr<Opening> m_opening;
};
