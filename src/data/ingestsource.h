#pragma once

#include "data/ingestenums.h"
#include "data/sourceproperty.h"
#include "media/audioinfo.h"
#include "media/frameformat.h"

#include <QBitArray>
#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace Ingest {

//! One input of an ingest server: an SDI port with its deck and router control,
//! or another input the server can record from.
class Source
{
public:
    enum ControlKind { VtrControl = 1, RouterControl = 2 };

    Source() = default;
    Source(const QUuid &id, const QString &name, const QString &description, qint32 index);

    const QUuid &id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    qint32 index() const { return m_index; }
    void setIndex(qint32 index) { m_index = index; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    const QString &label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    const QUuid &serverId() const { return m_serverId; }
    void setServerId(const QUuid &id) { m_serverId = id; }
    const Media::FrameFormat &format() const { return m_format; }
    void setFormat(const Media::FrameFormat &format) { m_format = format; }
    const Media::AudioInfo &audioFormat() const { return m_audioFormat; }
    void setAudioFormat(const Media::AudioInfo &format) { m_audioFormat = format; }
    TimecodeSource timecodeSource() const { return m_timecodeSource; }
    void setTimecodeSource(TimecodeSource source) { m_timecodeSource = source; }
    AudioSource audioSource() const { return m_audioSource; }
    void setAudioSource(AudioSource source) { m_audioSource = source; }
    FrameSyncMode frameSyncMode() const { return m_frameSyncMode; }
    void setFrameSyncMode(FrameSyncMode mode) { m_frameSyncMode = mode; }
    Rs422Port rs422Port() const { return m_rs422Port; }
    void setRs422Port(Rs422Port port) { m_rs422Port = port; }
    bool vtrControl() const { return m_vtrControl; }
    void setVtrControl(bool on) { m_vtrControl = on; }
    bool routerControl() const { return m_routerControl; }
    void setRouterControl(bool on) { m_routerControl = on; }
    qint32 routerOutput() const { return m_routerOutput; }
    void setRouterOutput(qint32 output) { m_routerOutput = output; }
    bool hasDataChannels() const { return m_dataChannels; }
    void setDataChannels(bool on) { m_dataChannels = on; }
    const QList<SourceProperty> &properties() const { return m_properties; }
    void setProperties(const QList<SourceProperty> &properties) { m_properties = properties; }

    //! A name and an id.
    bool isValid() const { return !m_name.isEmpty() && !m_id.isNull(); }
    bool hasControl(int kind) const;
    //! The channel mask of the audio format, 32 bits.
    QBitArray audioChannels() const;
    //! The label, else the description, else "<name> <index>" (empty without a name).
    QString displayName() const;

    //! Equal in every streamed field.
    bool operator==(const Source &other) const;
    bool operator!=(const Source &other) const { return !(*this == other); }

private:
    friend QDataStream &operator<<(QDataStream &stream, const Source &source);
    friend QDataStream &operator>>(QDataStream &stream, Source &source);

    QUuid m_id;
    qint32 m_index = 0;
    QString m_name;
    QString m_description;
    QString m_label;
    bool m_vtrControl = false;
    bool m_dataChannels = false;
    TimecodeSource m_timecodeSource = VitcTimecode;
    AudioSource m_audioSource = AivAudio;
    Media::FrameFormat m_format;
    Media::AudioInfo m_audioFormat;
    QUuid m_serverId;
    FrameSyncMode m_frameSyncMode = FrameSyncNone;
    Rs422Port m_rs422Port = Rs422None;
    bool m_routerControl = false;
    qint32 m_routerOutput = -1;
    QList<SourceProperty> m_properties;
};

QDataStream &operator<<(QDataStream &stream, const Source &source);
//! The streamed fields only; properties are left as they were.
QDataStream &operator>>(QDataStream &stream, Source &source);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<Source> &sources);
QDebug operator<<(QDebug debug, const Source &source);

//! The available source that stands for \a wanted: the one with its id, or else
//! the first with its name and index (and its server when \a matchServer).
//! A default source when none does.
Source matchingSource(const QList<Source> &available, const Source &wanted, bool matchServer);
//! The valid counterparts of the wanted sources, in the wanted order.
QList<Source> matchingSources(const QList<Source> &available, const QList<Source> &wanted);
//! By name (case-sensitive), then by index.
void sortSources(QList<Source> &sources);

//! Registers the source and its list by name, with stream operators.
void registerSourceMetaTypes();

} // namespace Ingest

Q_DECLARE_METATYPE(Ingest::Source)
Q_DECLARE_METATYPE(QList<Ingest::Source>)
