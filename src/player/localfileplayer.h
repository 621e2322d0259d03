#pragma once

#include "assets/clip.h"
#include "player/fileplayer.h"

#include <QStringList>

class MediaInput;

//! Plays media files on the local machine or a mounted media space.
class LocalFilePlayer : public FilePlayer
{
    Q_OBJECT

public:
    LocalFilePlayer(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~LocalFilePlayer() override;

    Kelm::ClipPtr clip() const { return m_clip; }

public slots:
    void setClip(Kelm::ClipPtr clip, QString videoFilePath, QStringList audioFilePaths);
    //! A media file without a clip record (a file dropped on the player):
    //! start timecode and rate come from the file itself. False when it
    //! does not open.
    bool openFile(const QString &path);

private:
    MediaInput *openInput(const QString &videoPath, const QStringList &audioPaths);

    Kelm::ClipPtr m_clip;
};
