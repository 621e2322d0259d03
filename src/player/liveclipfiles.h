#pragma once

#include "assets/clip.h"
#include "widgets/clipfiles.h"

//! A live clip as the mount utilities see it: its essences, name and local
//! copies, read from the clip's record at the time of each call.
class LiveClipFiles : public Kelm::ClipFiles
{
public:
    explicit LiveClipFiles(const Kelm::ClipPtr &clip);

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
    // One copy of the record: the essences of one call agree with each other.
    Kelm::ClipData m_record;
};
