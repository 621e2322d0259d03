#pragma once

#include "assets/clip.h"
#include "media/framesize.h"
#include "media/timecodeperiod.h"
#include "player/fileplayer.h"

#include <QImage>

//! Shows a generated still card: "No proxy file" for a clip without one (or
//! the words its owner gives, such as why the proxy is not shown yet), a black
//! frame for the gaps of a sequence.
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
    //! The words on the card.
    QString text() const { return m_text; }
    //! A card of the frame size divided down (by 2 below 1440 wide, else 4),
    //! black, with the text centred in white, wrapped at word breaks and made
    //! smaller until all of it fits.
    static QImage makeCard(const Media::FrameSize &size, const QString &text);

public slots:
    void setClip(Kelm::ClipPtr clip);
    //! The clip's card with the given words; empty words give the clip's own.
    void setClip(Kelm::ClipPtr clip, const QString &text);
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
    QString m_text;
};
