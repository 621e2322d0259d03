#pragma once

#include "assets/clip.h"
#include "player/fileplayer.h"

#include <QStringList>

#include <memory>

class MediaInput;

//! Plays media files on the local machine or a mounted media space.
class LocalFilePlayer : public FilePlayer
{
    Q_OBJECT

public:
    LocalFilePlayer(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~LocalFilePlayer() override;

    Kelm::ClipPtr clip() const { return m_clip; }

    //! Opens the media files for a clip: null when the video file is not there
    //! or does not open. Waits as long as their mount does, and touches no
    //! player: call it off the window's thread for mounted files.
    static std::unique_ptr<MediaInput> openFiles(const QString &videoPath, const QStringList &audioPaths);
    //! Plays \a input, opened by openFiles() for the clip's \a videoFilePath;
    //! a null input leaves the player invalid.
    void setOpenedClip(Kelm::ClipPtr clip, const QString &videoFilePath, std::unique_ptr<MediaInput> input);
    //! Plays \a input, opened by openFiles() for the file at \a path, as openFile()
    //! does; false (the player invalid) for a null input.
    bool setOpenedFile(const QString &path, std::unique_ptr<MediaInput> input);

public slots:
    void setClip(Kelm::ClipPtr clip, QString videoFilePath, QStringList audioFilePaths);
    //! A media file without a clip record (a file dropped on the player):
    //! start timecode and rate come from the file itself. False when it
    //! does not open.
    bool openFile(const QString &path);

private:
    Kelm::ClipPtr m_clip;
};
