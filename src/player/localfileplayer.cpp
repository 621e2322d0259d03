#include "player/localfileplayer.h"

#include "assets/clip.h"
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "player/mediainput.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

LocalFilePlayer::LocalFilePlayer(MediaPlayerWidget *widget, QObject *parent) : FilePlayer(widget, parent) {}

LocalFilePlayer::~LocalFilePlayer()
{
    qDebug() << "LocalFilePlayer DTOR";
}

MediaInput *LocalFilePlayer::openInput(const QString &videoPath, const QStringList &audioPaths)
{
    QList<QUrl> audio;
    for (const QString &path : audioPaths)
        audio << QUrl::fromLocalFile(path);
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(videoPath), audio);
    if (!input->init()) {
        qWarning() << "LocalFilePlayer::setFile: failed to initialize input" << videoPath;
        delete input;
        return nullptr;
    }
    return input;
}

void LocalFilePlayer::setClip(Kelm::ClipPtr clip, QString videoFilePath, QStringList audioFilePaths)
{
    if (clip == m_clip && clip)
        return;
    reset();
    m_clip = clip;
    if (!clip || !clip->isValid() || videoFilePath.isEmpty()) {
        emit stateChanged(Invalid);
        return;
    }
    if (!QFileInfo::exists(videoFilePath)) {
        qWarning() << "FilePlayer::setFile file does not exist:" << videoFilePath;
        emit stateChanged(Invalid);
        return;
    }
    MediaInput *input = openInput(videoFilePath, audioFilePaths);
    if (!input)
        return;
    replaceInput(input);
    setFile(videoFilePath);
    setFrameCount(input->frameCount());
    const Media::Timecode start = clip->startTimecode();
    setFrameRate(start.frameRate());
    setStartFrameOnly(start.frames());
    announceNewMedia();
    emit durationChanged();
    emit stateChanged(state());
}

bool LocalFilePlayer::openFile(const QString &path)
{
    reset();
    m_clip.reset();
    if (!QFileInfo::exists(path)) {
        qWarning() << "FilePlayer::setFile file does not exist:" << path;
        emit stateChanged(Invalid);
        return false;
    }
    MediaInput *input = openInput(path, {});
    if (!input) {
        emit stateChanged(Invalid);
        return false;
    }
    const Media::FrameRate rate = input->frameStream()->frameRate();
    const Media::Timecode fileStart = input->reader()->startTimecode();
    replaceInput(input);
    setFile(path);
    setFrameCount(input->frameCount());
    setFrameRate(rate);
    // A start timecode of another rate than the pictures' is not this file's.
    setStartFrameOnly(fileStart.isValid() && fileStart.frameRate() == rate ? fileStart.frames() : 0);
    setStartTime(Media::Timecode::fromFrames(startFrame(), rate));
    setOutTime(Media::Timecode::fromFrames(lastFrame(), rate));
    announceNewMedia();
    emit durationChanged();
    emit stateChanged(state());
    return true;
}
