#pragma once

#include "media/reader/raw/camerarawcontainer.h"

namespace BRaw {
class Reader;
}

namespace Media {

//! A Blackmagic RAW clip read through the maker's library: one video stream
//! and one audio stream when the clip has audio; the clip number, scene and
//! take name the clip.
class BRawContainer final : public CameraRawContainer
{
public:
    explicit BRawContainer(const OpenSpec &spec);
    ~BRawContainer() override;

    QString clipName() const override;
    QString sourceName() const override;
    QString scene() const override;
    QString take() const override;
    //! Width to height reduced, or 16:9 without a picture size.
    std::optional<AspectRatio> displayAspectRatio() const override;

    BRaw::Reader *reader() const { return m_reader.get(); }

protected:
    CameraRawClip *openClip(const QString &path) override;
    void makeStreams() override;
    QString kindName() const override { return QStringLiteral("BRawContainer: Blackmagic RAW SDK"); }

private:
    std::unique_ptr<BRaw::Reader> m_reader;
};

} // namespace Media
