/*
 * Turns the files of a clip into a variant map and back. toVariant() leaves out fields that are
 * unset, and fromVariant() leaves a field alone when its key is missing. A map is therefore best
 * read into a fresh OpenSpec: a used one keeps, say, its old audio files when the map has none.
 */
#include "media/openspec.h"

#include <QVariantList>
#include <QVariantMap>

namespace Media {

namespace {

const QString PrimaryKey = QStringLiteral("primary");
const QString AudioKey = QStringLiteral("audio");
const QString DataKey = QStringLiteral("data");
const QString ContainerKey = QStringLiteral("container");
const QString AudioOffsetKey = QStringLiteral("audio_offset");

QVariantList urlTexts(const QList<QUrl> &urls)
{
    QVariantList texts;
    for (const QUrl &url : urls)
        texts << url.toString();
    return texts;
}

// A value that does not convert to a list gives an empty list, so a key present with such a value
// clears its field.
QList<QUrl> urlsFrom(const QVariant &value)
{
    QList<QUrl> urls;
    for (const QVariant &element : value.toList())
        urls << QUrl(element.toString());
    return urls;
}

} // namespace

void OpenSpec::setAudioFiles(const QStringList &localPaths)
{
    m_audio.clear();
    for (const QString &path : localPaths)
        m_audio << QUrl::fromLocalFile(path);
}

QVariant OpenSpec::toVariant() const
{
    QVariantMap map;
    if (m_primary.isValid())
        map.insert(PrimaryKey, m_primary.toString());
    if (!m_audio.isEmpty())
        map.insert(AudioKey, urlTexts(m_audio));
    if (!m_data.isEmpty())
        map.insert(DataKey, urlTexts(m_data));
    if (!m_container.isNull())
        map.insert(ContainerKey, m_container.name());
    if (m_audioOffset != 0)
        map.insert(AudioOffsetKey, uint(m_audioOffset));
    return map;
}

// A variant that does not convert to a map counts as an empty one: no key is found, nothing
// changes and the result is still true.
bool OpenSpec::fromVariant(const QVariant &variant)
{
    const QVariantMap map = variant.toMap();
    if (map.contains(PrimaryKey))
        m_primary = QUrl(map.value(PrimaryKey).toString());
    if (map.contains(AudioKey))
        m_audio = urlsFrom(map.value(AudioKey));
    if (map.contains(DataKey))
        m_data = urlsFrom(map.value(DataKey));
    if (map.contains(ContainerKey))
        m_container = Util::FileType::fromSuffix(map.value(ContainerKey).toString());
    if (map.contains(AudioOffsetKey))
        m_audioOffset = quint32(map.value(AudioOffsetKey).toInt());
    return true;
}

} // namespace Media
