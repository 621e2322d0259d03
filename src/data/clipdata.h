/*
 * Keeps the whole state of one clip in memory and declares its conversion to and from JSON.
 * Metadata and capture are handed out by reference and edited in place, and so are the three
 * essence lists, which hold the tracks by value. Proxies sit in a map with one entry for each
 * kind, and related clips are named by ID, not by pointer, so this object does not own them.
 * Queries that span tracks can go through one private visitor, which fixes the order video, audio,
 * data.
 */
#pragma once

#include "data/assetdata.h"
#include "data/clipmetadata.h"
#include "data/essencedata.h"
#include "data/systemdata.h"
#include "media/timecodeperiod.h"
#include "util/filetype.h"

#include <QMap>

namespace Kelm {

//! A clip: asset header, metadata, capture, the essences of its tracks with their
//! files, proxies, links to master and subclips and a few state flags.
class ClipData : public SystemData, public AssetSystemData
{
public:
    // These values are the keys of the proxy map. They pass through the accessors as plain int, so
    // the compiler does not reject another number.
    enum ProxyKind { Proxy = 1, EditingProxy = 2 };
    // Each value is a separate bit, so several states fit in one int. A recording subclip, for
    // example, is 32 | 64 = 96. A new flag needs a bit that is not yet taken.
    enum StatusFlag {
        StatusRecording = 32,
        StatusSubclip = 64,
        StatusMasterclip = 128,
        StatusVirtualSubclip = 512,
        StatusVirtualMasterclip = 1024,
        StatusQueuedProxy = 2048,
        StatusCreatingProxy = 4096,
    };
    static constexpr int MaxAudioEssences = 25;
    static constexpr int MaxDataEssences = 2;

    // A default entry has ID -1 and an empty name, which is also what QMap::value() returns for a
    // kind that was not set.
    struct ProxyEntry {
        int id = -1;
        QString fileName;
    };

    ClipData() = default;

    int clipID() const { return m_clipID; }
    // -1 is the one value that means "no ID"; 0 counts as an ID here.
    bool hasClipID() const { return m_clipID != -1; }
    void setClipID(int id) { m_clipID = id; }

    // The non-const overload gives access to the live object, so a change through it goes straight
    // into the clip. Such changes use the setters of ClipMetaData, which pass a field number to
    // setField.
    ClipMetaData &metadata() { return m_metadata; }
    const ClipMetaData &metadata() const { return m_metadata; }
    CaptureData &capture() { return m_capture; }
    const CaptureData &capture() const { return m_capture; }
    // On a non-const clip this overload is chosen even for reading, and a range-for over a
    // non-const QList detaches it when it is shared. Read through a const reference to avoid that
    // copy.
    QList<VideoEssenceData> &video() { return m_video; }
    const QList<VideoEssenceData> &video() const { return m_video; }
    QList<AudioEssenceData> &audio() { return m_audio; }
    const QList<AudioEssenceData> &audio() const { return m_audio; }
    QList<DataEssenceData> &data() { return m_data; }
    const QList<DataEssenceData> &data() const { return m_data; }
    void setVideo(const QList<VideoEssenceData> &video) { m_video = video; }

    int proxyIDFor(int kind) const;
    QString proxy(int kind) const;
    // QMap::insert replaces an existing entry, so setting the same kind twice keeps the second ID
    // and file name only.
    void setProxy(int kind, int id, const QString &fileName) { m_proxies.insert(kind, ProxyEntry{id, fileName}); }

    int parentClipID() const { return m_parentClipID; }
    int virtualParentClipID() const { return m_virtualParentClipID; }
    // The list comes back by value. Editing the result does not change the clip; use the matching
    // setter, which replaces the whole list.
    QList<int> childClipIDs() const { return m_childClipIDs; }
    QList<int> virtualChildClipIDs() const { return m_virtualChildClipIDs; }
    void setParentClipID(int id) { m_parentClipID = id; }
    void setVirtualParentClipID(int id) { m_virtualParentClipID = id; }
    void setChildClipIDs(const QList<int> &ids) { m_childClipIDs = ids; }
    void setVirtualChildClipIDs(const QList<int> &ids) { m_virtualChildClipIDs = ids; }

    bool hasIndexFile() const { return m_hasIndexFile; }
    bool proxyHasIndexFile() const { return m_proxyHasIndexFile; }
    bool isRecording() const { return m_recording; }
    bool isQueuedProxy() const { return m_queuedProxy; }
    bool isCreatingProxy() const { return m_creatingProxy; }
    void setHasIndexFile(bool has) { m_hasIndexFile = has; }
    void setProxyHasIndexFile(bool has) { m_proxyHasIndexFile = has; }
    void setRecording(bool recording) { m_recording = recording; }
    void setQueuedProxy(bool queued) { m_queuedProxy = queued; }
    void setCreatingProxy(bool creating) { m_creatingProxy = creating; }

    QString masterMobID() const { return m_masterMobID; }
    QString tapeMobID() const { return m_tapeMobID; }
    QStringList videoTrackMobIDs() const { return m_videoTrackMobIDs; }
    QStringList dataTrackMobIDs() const { return m_dataTrackMobIDs; }
    QStringList audioTrackMobIDs() const { return m_audioTrackMobIDs; }
    // The track lists come in the order video, data, audio, not the video, audio, data order used
    // elsewhere in this class. All three are QStringList, so swapped arguments still compile.
    void setMobIDs(const QString &master, const QString &tape, const QStringList &video, const QStringList &data,
                   const QStringList &audio);
    QString aafFileName() const { return m_aafFileName; }
    void setAafFileName(const QString &name) { m_aafFileName = name; }

    int statusFlags() const;
    static QStringList kindNames(int flags);
    static QStringList kindDisplayNames(int flags);
    static QString statusText(int flags);

    Media::Timecode timecodeStart() const;
    Media::Timecode timecodeEnd() const;
    Media::TimecodePeriod timecodePeriod() const;
    qint64 totalFilesize() const;

    const FileLocationData &firstFile() const;
    int firstFileID() const;
    QString fileName() const;
    Util::FileType fileType() const;
    QString nameWithExtension() const;
    QList<FileLocationData> videoFiles() const;
    QList<FileLocationData> audioFiles() const;
    QList<FileLocationData> dataFiles() const;
    QList<LocationData> archiveLocations() const;
    QList<LocationData> goneLocations() const;
    QList<LocationData> locations() const;

    void addAudioEssenceInfo(const AudioEssenceData &essence);
    void addDataEssenceInfo(const DataEssenceData &essence);

    void clearModifiedChildren() override;
    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    //! Every essence's file, video then audio then data.
    template<typename F>
    void forEachEssence(F visit) const
    {
        // The cast to the common base lets one visitor with an EssenceData parameter serve all
        // three lists. A clip with 1 video, 2 audio and 1 data essence gives 4 calls. The visitor
        // must not add or remove essences, since that would invalidate the running loop.
        for (const VideoEssenceData &e : m_video)
            visit(static_cast<const EssenceData &>(e));
        for (const AudioEssenceData &e : m_audio)
            visit(static_cast<const EssenceData &>(e));
        for (const DataEssenceData &e : m_data)
            visit(static_cast<const EssenceData &>(e));
    }
    // The argument is a pointer to a const getter of FileLocationData that returns its list by
    // const reference. A getter that returns by value does not match this type.
    QList<LocationData> collectLocations(const QList<LocationData> &(FileLocationData::*list)() const) const;
    void addDisplayValues(QVariantMap &json) const;

    // Starts at -1 so that a new clip reports no ID until one is set.
    int m_clipID = -1;
    ClipMetaData m_metadata;
    QList<VideoEssenceData> m_video;
    QList<AudioEssenceData> m_audio;
    QList<DataEssenceData> m_data;
    CaptureData m_capture;
    // Keyed by ProxyKind, with at most one entry for each key.
    QMap<int, ProxyEntry> m_proxies;
    // The real and the virtual parent are stored apart, each with -1 as its start value, and
    // setting one leaves the other alone.
    int m_parentClipID = -1;
    QList<int> m_childClipIDs;
    int m_virtualParentClipID = -1;
    QList<int> m_virtualChildClipIDs;
    bool m_hasIndexFile = false;
    bool m_proxyHasIndexFile = false;
    bool m_recording = false;
    bool m_queuedProxy = false;
    bool m_creatingProxy = false;
    QString m_masterMobID;
    QString m_tapeMobID;
    QStringList m_videoTrackMobIDs;
    QStringList m_dataTrackMobIDs;
    QStringList m_audioTrackMobIDs;
    QString m_aafFileName;
};

} // namespace Kelm
