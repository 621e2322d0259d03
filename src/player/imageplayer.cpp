/*
 * Draws a still card and installs it as the player's input, timed by a period. setClip() takes
 * size, words and period from a clip, while setSize() makes a black card and leaves the period to
 * setPeriod(). Both go through install(), which swaps the input and applies m_period, so setClip()
 * stores the period first.
 */
#include "player/imageplayer.h"

#include "assets/clip.h"
#include "player/imageinput.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QPainter>

namespace {

// The status bit of a clip whose capture is still running.
const int CaptureInProgress = 32;

} // namespace

ImagePlayer::ImagePlayer(MediaPlayerWidget *widget, QObject *parent) : FilePlayer(widget, parent) {}

ImagePlayer::~ImagePlayer()
{
    qDebug() << "ImagePlayer DTOR";
}

// A 1920x1080 frame gives a 480x270 card and 720x576 gives 360x288. The bounds keep each side
// between 1 and 8192 pixels, so even an empty size yields an image that can be painted.
QImage ImagePlayer::makeCard(const Media::FrameSize &size, const QString &text)
{
    const int divisor = size.width() < 1440 ? 2 : 4;
    const int width = qBound(1, size.width() / divisor, 8192), height = qBound(1, size.height() / divisor, 8192);
    QImage card(width, height, QImage::Format_RGB32);
    card.fill(Qt::black);
    if (!text.isEmpty()) {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        const QRect area = card.rect().adjusted(width / 20, height / 20, -width / 20, -height / 20);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        // Small cards (a standard definition clip) get smaller letters rather
        // than words cut at the edge.
        QFont font = painter.font();
        qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
        font.setPointSizeF(size);
        // Goes down by half a point at a time and stops at 4 points, even when the text still
        // overflows.
        while (size > 4.0 && !area.contains(QFontMetrics(font).boundingRect(area, flags, text))) {
            size -= 0.5;
            font.setPointSizeF(size);
        }
        painter.setFont(font);
        painter.drawText(area, flags, text);
    }
    return card;
}

void ImagePlayer::install(const QImage &card)
{
    m_card = card;
    replaceInput(new ImageInput(card));
    applyPeriod();
}

void ImagePlayer::setClip(Kelm::ClipPtr clip)
{
    setClip(clip, QString());
}

void ImagePlayer::setClip(Kelm::ClipPtr clip, const QString &words)
{
    reset();
    m_clip = clip;
    if (!clip || !clip->isValid()) {
        emit stateChanged(Invalid);
        return;
    }
    const Media::FrameSize size = clip->videoEssenceData().size();
    // A running capture takes precedence over the words given.
    const QString text = clip->statusFlags() & CaptureInProgress
                             ? QCoreApplication::translate("ImagePlayer", "Capture in progress")
                         : !words.isEmpty() ? words
                                            : QCoreApplication::translate("ImagePlayer", "No proxy file");
    m_text = text;
    m_period = Media::TimecodePeriod(clip->startTimecode(), clip->endTimecode());
    // A clip whose record has no usable size gets a 1920x1080 shape.
    install(makeCard(size.width() > 0 && size.height() > 0 ? size : Media::FrameSize(1920, 1080), text));
    announceNewMedia();
    emit durationChanged();
    emit stateChanged(state());
}

void ImagePlayer::setPeriod(Media::TimecodePeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    applyPeriod();
    emit durationChanged();
}

// reset() leaves m_period alone, so the new card takes the period last set.
void ImagePlayer::setSize(Media::FrameSize size)
{
    if (size == m_size)
        return;
    reset();
    m_clip.reset();
    m_size = size;
    install(makeCard(size, QString()));
    announceNewMedia();
    emit stateChanged(state());
}

void ImagePlayer::reset()
{
    FilePlayer::reset();
    m_clip.reset();
    m_card = QImage();
    m_text.clear();
}

// An invalid period gives 0 frames; at 25 fps, 00:00:00:00 to 00:00:00:24 gives 25.
void ImagePlayer::applyPeriod()
{
    // A period is start to end inclusive: its frame count is duration + 1.
    const qint64 count = m_period.isValid() ? m_period.frameCount() : 0;
    setFrameCount(count);
    setStartTime(m_period.start());
    setOutTime(m_period.end());
    setFrameRate(m_period.start().frameRate());
}
