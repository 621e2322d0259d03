#pragma once

#include "assets/clip.h"
#include "widgets/clipfiles.h"

//! The files of a live clip as the mount helpers ask for them.
class LiveClipFiles : public Kelm::ClipFiles
{
public:
    explicit LiveClipFiles(Kelm::ClipPtr clip);

    int audioEssenceCount() const override;
    Kelm::AudioEssenceData audioEssence(int index) const override;
    int dataEssenceCount() const override;
    Kelm::DataEssenceData dataEssence(int index) const override;
    Kelm::VideoEssenceData videoEssenceData() const override;
    Kelm::FileLocationData mainFileLocation() const override;
    QString localVideoPath() const override;
    QString localProxyPath() const override;
    QString displayName(int options = 0) const override;

private:
    Kelm::ClipPtr m_clip;
    // One copy of the record: the helpers ask essence by essence.
    Kelm::ClipData m_record;
};
