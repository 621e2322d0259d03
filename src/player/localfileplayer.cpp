/*
 * Connects media files to the base player in two steps: openFiles() builds and initialises an
 * input without touching a player, then setOpenedClip() or setOpenedFile() resets the player and
 * installs that input. setClip() and openFile() run both steps in one call, on the caller's
 * thread. For a clip, rate and start frame come from its start timecode; for a bare file they come
 * from the opened input.
 */
#include "player/localfileplayer.h"

#include "assets/clip.h"
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "player/mediainput.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

LocalFilePlayer::LocalFilePlayer(MediaPlayerWidget *widget, QObject *parent) : FilePlayer(widget, parent) {}

LocalFilePlayer::~LocalFilePlayer()
{
    qDebug() << "LocalFilePlayer DTOR";
}

std::unique_ptr<MediaInput> LocalFilePlayer::openFiles(const QString &videoPath, const QStringList &audioPaths)
{
    // Only the video path is checked here; audio paths go into the input unchecked.
    if (!MountUtils::fileExists(videoPath)) {
        qWarning() << "FilePlayer::setFile file does not exist:" << videoPath;
        return nullptr;
    }
    QList<QUrl> audio;
    for (const QString &path : audioPaths)
        audio << QUrl::fromLocalFile(path);
    std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(videoPath), audio));
    if (!input->init()) {
        qWarning() << "LocalFilePlayer::setFile: failed to initialize input" << videoPath;
        return nullptr;
    }
    return input;
}

void LocalFilePlayer::setClip(Kelm::ClipPtr clip, QString videoFilePath, QStringList audioFilePaths)
{
    if (clip == m_clip && clip)
        return;
    // Nothing is opened for a clip that cannot play; the null input still resets the player and
    // reports Invalid.
    if (!clip || !clip->isValid() || videoFilePath.isEmpty()) {
        setOpenedClip(clip, videoFilePath, nullptr);
        return;
    }
    setOpenedClip(clip, videoFilePath, openFiles(videoFilePath, audioFilePaths));
}

void LocalFilePlayer::setOpenedClip(Kelm::ClipPtr clip, const QString &videoFilePath,
                                    std::unique_ptr<MediaInput> opened)
{
    // Checked again for callers that opened the files themselves; their unused input is destroyed
    // on return.
    if (clip == m_clip && clip)
        return;
    reset();
    // Stored before the checks, so clip() names this clip even when the player ends up invalid.
    m_clip = clip;
    if (!clip || !clip->isValid() || videoFilePath.isEmpty() || !opened) {
        emit stateChanged(Invalid);
        return;
    }
    MediaInput *input = opened.release();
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
    return setOpenedFile(path, openFiles(path, {}));
}

bool LocalFilePlayer::setOpenedFile(const QString &path, std::unique_ptr<MediaInput> opened)
{
    reset();
    // Forgetting the clip lets a later setClip() with that same clip load it again instead of
    // returning early.
    m_clip.reset();
    MediaInput *input = opened.release();
    if (!input) {
        emit stateChanged(Invalid);
        return false;
    }
    // With pictures at 25 fps, a 25 fps start timecode at frame 90000 gives start frame 90000; one
    // counted at 30 fps gives 0.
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
