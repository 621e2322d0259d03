/*
 * Packs a track descriptor into a variant map and adds offsets to its stored data. Each offset is
 * written once, and setDataOffset has to run before setFrameIndexOffset, which subtracts the
 * stored data offset.
 */
#include "media/descriptor.h"

#include <QVariantMap>

namespace Media {

namespace {

const QString DataOffset = QStringLiteral("dataOffset");
const QString FrameIndexOffset = QStringLiteral("frameIndexOffset");

} // namespace

DescriptorBase::~DescriptorBase() = default;

QVariant DescriptorBase::toVariantMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("mxf_descriptor_data"), m_data);
    QVariantMap ids;
    if (!masterMobId.isNull())
        ids.insert(QStringLiteral("master_mob_id"), masterMobId);
    if (!fileMobId.isNull())
        ids.insert(QStringLiteral("file_mob_id"), fileMobId);
    if (!sourceMobId.isNull())
        ids.insert(QStringLiteral("source_mob_id"), sourceMobId);
    if (!ids.isEmpty())
        map.insert(QStringLiteral("mob_ids"), ids);
    return map;
}

void DescriptorBase::setDataOffset(qint64 offset)
{
    if (m_data.isNull())
        return;
    // toMap gives a copy, so the changed map has to be stored back into m_data.
    QVariantMap map = m_data.toMap();
    if (map.contains(DataOffset))
        return;
    map.insert(DataOffset, QVariant::fromValue<qint64>(offset));
    m_data = map;
}

void VideoDescriptor::setFrameIndexOffset(qint64 position)
{
    if (m_data.isNull())
        return;
    QVariantMap map = m_data.toMap();
    if (map.contains(FrameIndexOffset))
        return;
    // A data offset of 4096 and a position of 10000 store 5904; without a data offset the base is
    // 0 and 10000 is stored.
    map.insert(FrameIndexOffset, QVariant::fromValue<qint64>(position - map.value(DataOffset, 0).toLongLong()));
    m_data = map;
}

} // namespace Media
