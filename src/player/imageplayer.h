#pragma once

#include "assets/clip.h"
#include "media/framesize.h"
#include "media/timecodeperiod.h"
#include "player/fileplayer.h"

#include <QImage>

//! Shows a generated still card: "No proxy file" for a clip without one,
//! a black frame for the gaps of a sequence.
class ImagePlayer : public FilePlayer
{
    Q_OBJECT

public:
    ImagePlayer(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~ImagePlayer() override;

    Kelm::ClipPtr clip() const { return m_clip; }
    Media::TimecodePeriod period() const { return m_period; }
    //! The card shown, null without one.
    QImage card() const { return m_card; }
    //! A card of the frame size divided down (by 2 below 1440 wide, else 4),
    //! black, with the text centred in white.
    static QImage makeCard(const Media::FrameSize &size, const QString &text);

public slots:
    void setClip(Kelm::ClipPtr clip);
    void setPeriod(Media::TimecodePeriod period);
    void setSize(Media::FrameSize size);
    void reset() override;

private:
    void install(const QImage &card);
    void applyPeriod();

    Kelm::ClipPtr m_clip;
    Media::TimecodePeriod m_period;
    Media::FrameSize m_size;
    QImage m_card;
};
