#pragma once

#include <QString>
#include <QVariant>

namespace Media {

//! A container-level track descriptor: the MXF descriptor's properties as a
//! variant map and the track's package ids.
class DescriptorBase
{
public:
    DescriptorBase() = default;
    virtual ~DescriptorBase();

    //! "mxf_descriptor_data" (always) and "mob_ids" (when an id is known).
    virtual QVariant toVariantMap() const;

    bool hasData() const { return !m_data.isNull(); }
    const QVariant &data() const { return m_data; }
    void setData(const QVariant &data) { m_data = data; }
    //! Adds "dataOffset" once; a descriptor without data stays without.
    void setDataOffset(qint64 offset);

    QString masterMobId;
    QString fileMobId;
    QString sourceMobId;

protected:
    QVariant m_data;
};

class AudioDescriptor : public DescriptorBase
{
};

class VideoDescriptor : public DescriptorBase
{
public:
    //! Adds "frameIndexOffset" once, counted from "dataOffset".
    void setFrameIndexOffset(qint64 position);
};

} // namespace Media
