#pragma once

#include "media/reader/raw/camerarawcontainer.h"

namespace R3d {
class Reader;
}

namespace Media {

//! A RED R3D clip read through the R3D library: one video stream per video
//! track (every one delivers the first track's frames) and one audio stream
//! when the clip has audio. Decodes at full to a sixteenth resolution.
class R3dContainer : public CameraRawContainer
{
public:
    explicit R3dContainer(const OpenSpec &spec);
    ~R3dContainer() override;

    //! The clip's aspect ratio, or 16:9 when it has none.
    std::optional<AspectRatio> displayAspectRatio() const override;
    //! The reader's resolution index; a change resizes every video stream's encoding.
    int setDecodeResolution(int level) override;
    //! The good instead of the premium decode at half resolution.
    bool setDraftDecode(bool draft) override;

    R3d::Reader *reader() const { return m_reader.get(); }

protected:
    CameraRawClip *openClip(const QString &path) override;
    void makeStreams() override;
    QString kindName() const override { return QStringLiteral("R3dContainer: RED R3D SDK"); }

private:
    std::unique_ptr<R3d::Reader> m_reader;
};

} // namespace Media
