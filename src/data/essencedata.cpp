/*
 * Converts the video, audio and data essences of a clip to and from JSON, and keeps the related
 * video properties in step. Each level adds its own keys: the essence writes its ids and file, the
 * track adds clip, channel and track, and the concrete type adds the rest to the same map. Reading
 * follows the same chain. For video, an encoding can be split into stored members by
 * setEncodingAndSize and put together again by encoding().
 */
#include "data/essencedata.h"

#include "data/enumtext_p.h"
#include "data/hash.h"

namespace Kelm {

namespace {

const QString kFileID = QStringLiteral("file_id");
const QString kFile = QStringLiteral("file");
const QString kEssenceClipID = QStringLiteral("clip_id");
const QString kChannel = QStringLiteral("channel");
const QString kTrack = QStringLiteral("track");
const QString kVideoCodec = QStringLiteral("video_codec");
const QString kFourcc = QStringLiteral("fourcc");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kFrameRate = QStringLiteral("frame_rate");
const QString kEssenceAspectRatio = QStringLiteral("aspect_ratio");
const QString kTimecodeStart = QStringLiteral("timecode_start");
const QString kTimecodeEnd = QStringLiteral("timecode_end");
const QString kTimecodeDuration = QStringLiteral("timecode_duration");
const QString kDataRate = QStringLiteral("data_rate");
const QString kGopLength = QStringLiteral("gop_length");
const QString kEncodingID = QStringLiteral("encoding_id");
const QString kDominance = QStringLiteral("dominance");
const QString kImageSequence = QStringLiteral("is_image_sequence");
const QString kBitDepth = QStringLiteral("bit_depth");
const QString kSampleRate = QStringLiteral("sample_rate");
const QString kCompression = QStringLiteral("compression");
const QString kSampleCount = QStringLiteral("sample_count");
const QString kCaptionType = QStringLiteral("caption_type");

// Used in both directions, so values and texts must each stay unique; enumFromText and enumToText
// return the first matching row.
const EnumText kCaptionTypes[] = {
    {DataEssenceData::NoCaptions, "none"},
    {DataEssenceData::Cea608Line21, "cea608_line21"},
    {DataEssenceData::Cea608Digital, "cea608_digital"},
    {DataEssenceData::Cea708, "cea708"},
};

// A file is worth writing when the server can tell which file it is.
bool identifiesFile(const FileData &file)
{
    if (file.fileID() > 0)
        return true;
    // Without an id, a hash still identifies the file, but only if it parses as a versioned hash;
    // text in any other form does not count.
    return !file.hash().isEmpty() && Hash::fromVersionedString(file.hash()).isValid();
}

} // namespace

void EssenceData::setFile(const FileLocationData &file)
{
    // The file id is held twice, here and inside m_file, so it is taken from the new file to keep
    // the two equal.
    m_fileID = file.fileData().fileID();
    m_file = file;
}

void EssenceData::resetIDs()
{
    m_essenceID = -1;
    m_fileID = -1;
    m_file.resetIDs();
}

void EssenceData::essenceToJSON(QVariantMap &json, int flags) const
{
    // The key comes from a member, so this shared code writes the id under whatever name the
    // object carries.
    json.insert(m_idKey, m_essenceID);
    json.insert(kFileID, m_fileID);
    // NoAsset is added to the caller's flags for the nested file. If the file cannot be
    // identified, "file" is left out, but "file_id" above is written regardless.
    if (!(flags & NoFile) && identifiesFile(m_file.fileData()))
        json.insert(kFile, m_file.toJSON(flags | NoAsset));
}

void EssenceData::essenceFromJSON(const QVariantMap &json)
{
    m_essenceID = intFromJSON(json, m_idKey);
    m_fileID = intFromJSON(json, kFileID);
    // A body written with NoFile has no "file" key; m_file then keeps its content while the ids
    // are taken from the body.
    const auto it = json.constFind(kFile);
    if (it != json.constEnd())
        m_file.fromJSON(*it);
}

QVariant EssenceData::toJSON(int flags) const
{
    QVariantMap json;
    essenceToJSON(json, flags);
    return json;
}

bool EssenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "EssenceData"))
        return false;
    essenceFromJSON(json);
    return true;
}

// ---------------------------------------------------------------------------

void TrackEssenceData::resetIDs()
{
    // The base call resets the essence and file ids; only the clip id belongs to this level.
    // Channel and track are positions, not ids, and stay.
    EssenceData::resetIDs();
    m_clipID = -1;
}

void TrackEssenceData::trackToJSON(QVariantMap &json, int flags) const
{
    // The base keys go into the same map first, so the result is one flat object rather than
    // nested levels.
    essenceToJSON(json, flags);
    json.insert(kEssenceClipID, m_clipID);
    json.insert(kChannel, m_channel);
    json.insert(kTrack, m_track);
}

void TrackEssenceData::trackFromJSON(const QVariantMap &json)
{
    essenceFromJSON(json);
    m_clipID = intFromJSON(json, kEssenceClipID);
    m_channel = intFromJSON(json, kChannel);
    m_track = intFromJSON(json, kTrack);
}

QVariant TrackEssenceData::toJSON(int flags) const
{
    QVariantMap json;
    trackToJSON(json, flags);
    return json;
}

bool TrackEssenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "TrackEssenceData"))
        return false;
    trackFromJSON(json);
    return true;
}

// ---------------------------------------------------------------------------

void VideoEssenceData::setSize(const Media::FrameSize &size)
{
    // An unchanged size sets no marks. Otherwise both marks are set, even if one side stayed the
    // same, as from 1920x1080 to 1920x1088.
    if (size == m_size)
        return;
    m_size = size;
    markModified(WidthField);
    markModified(HeightField);
}

void VideoEssenceData::setFrameRate(const Media::FrameRate &rate)
{
    // The labels keep their four fields as they are, also a frame beyond the new
    // rate (which the validating constructor would zero with the rest).
    m_timecodeStart = m_timecodeStart.withFrameRate(rate);
    m_timecodeEnd = m_timecodeEnd.withFrameRate(rate);
    setField(m_frameRate, rate, FrameRateField);
}

void VideoEssenceData::setTimecodeEndFromFrameCount(int frames)
{
    if (frames < 1) {
        qWarning() << "VideoEssenceData::setTimecodeEndFromFrameCount: " << "zero or negative frame count";
        return;
    }
    // Adding frames to a label needs a frame rate to know when the seconds roll over, so without
    // one the end is left as it was.
    if (m_timecodeStart.frameRate().isNull()) {
        qWarning() << "VideoEssenceData::setTimecodeEndFromFrameCount: " << "no start timecode is set";
        return;
    }
    // The end label names the last frame, not the one after it, hence the minus one. At 25 frames
    // per second, 100 frames from 01:00:00:00 end at 01:00:03:24; a single frame ends where it
    // starts.
    setTimecodeEnd(m_timecodeStart + (frames - 1));
}

Media::Encoding VideoEssenceData::encoding() const
{
    Media::Encoding encoding = Media::Encoding::fromId(m_encodingID);
    if (encoding.isNull())
        return encoding;
    // An incomplete encoding lacks its geometry, which is filled in from the stored size. With no
    // size either, a null encoding is returned, so callers must check for null even when an
    // encoding id is set.
    if (!encoding.isComplete()) {
        if (m_size.isNull()) {
            qWarning() << "VideoEssenceData::encoding: needs a size and we don't have one" << encoding.id();
            return Media::Encoding();
        }
        encoding.setGeometry(Media::FrameGeometry(m_size), false);
    }
    // A valid stored ratio replaces the one the encoding brings along.
    if (m_aspectRatio.isValid())
        encoding.setAspectRatio(m_aspectRatio);
    // Dominance works the other way round from the ratio: the encoding's own wins, and the stored
    // one only fills a gap. The first member of the pair tells whether the encoding states one,
    // and a stored 0 is not passed on.
    if (!encoding.dominance().first && m_dominance != 0)
        encoding.setDominance(m_dominance, false);
    return encoding;
}

void VideoEssenceData::setEncodingAndSize(const Media::Encoding &encoding)
{
    // Refused before anything is assigned, so id, size and marks stay as they were.
    if (!encoding.isNull() && !encoding.isComplete()) {
        qWarning() << "VideoEssenceData::setEncodingAndSize:" << "won't set incomplete encoding:" << encoding;
        return;
    }
    if (encoding.isNull()) {
        // A null encoding clears only the id and the size; aspect ratio, dominance and data rate
        // keep their values.
        m_encodingID = 0;
        m_size = Media::FrameSize();
    } else {
        m_encodingID = encoding.id();
        m_size = encoding.activeSize();
        const auto ratio = encoding.displayAspectRatio();
        // Each of these pairs says in its first member whether the encoding defines the property.
        // If it does not, the stored value stays.
        if (ratio.first)
            m_aspectRatio = ratio.second;
        const auto dominance = encoding.dominance();
        if (dominance.first)
            m_dominance = dominance.second;
        const auto bitrate = encoding.bitrate();
        // Stored in thousands of bits per second: 50,000,000 becomes 50000.
        if (bitrate.first)
            setDataRate(bitrate.second.toBitsPerSecond() / 1000);
    }
    // The members above were assigned directly, so their marks are set here, whether or not a
    // value really changed. The data rate is not listed because it went through its own setter.
    for (int field : {EncodingField, WidthField, HeightField, AspectRatioField, DominanceField})
        markModified(field);
}

Media::FrameFormat VideoEssenceData::frameFormat() const
{
    Media::FrameFormat format(Media::FieldDominance(m_dominance), 0, m_frameRate, 0, 0, m_aspectRatio,
                              Media::PackingInvalid);
    // Set afterwards and only when known, so a video without a size still yields a format with its
    // rate, ratio and dominance.
    if (!m_size.isNull())
        format.setFrameSize(m_size);
    return format;
}

QVariant VideoEssenceData::toJSON(int flags) const
{
    QVariantMap json;
    // The flags matter only to the file part in essenceToJSON; the video keys below are written
    // whether or not they were modified.
    trackToJSON(json, flags);
    json.insert(kVideoCodec, m_videoCodec);
    json.insert(kFourcc, m_fourcc.toString());
    json.insert(kWidth, m_size.width());
    json.insert(kHeight, m_size.height());
    json.insert(kFrameRate, m_frameRate.toRationalString());
    json.insert(kEssenceAspectRatio, m_aspectRatio.toRatioString());
    json.insert(kTimecodeStart, timecodeToVariant(m_timecodeStart));
    json.insert(kTimecodeEnd, timecodeToVariant(m_timecodeEnd));
    // The duration is derived from the two labels and needs a rate on both. It is output only:
    // fromJSON does not read it back.
    if (!m_timecodeStart.frameRate().isNull() && !m_timecodeEnd.frameRate().isNull())
        json.insert(kTimecodeDuration, Media::Timecode::durationTo(m_timecodeStart, m_timecodeEnd)
                                           .toString(Media::Timecode::FormatWithRate));
    json.insert(kDataRate, m_dataRate);
    json.insert(kGopLength, m_gopLength);
    json.insert(kEncodingID, idToVariant(m_encodingID));
    json.insert(kDominance, Media::fieldDominanceName(m_dominance));
    json.insert(kImageSequence, m_imageSequence);
    return json;
}

bool VideoEssenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "VideoEssenceData"))
        return false;
    trackFromJSON(json);
    m_videoCodec = json.value(kVideoCodec).toString();
    m_fourcc = Media::FourCC(json.value(kFourcc).toString());
    // A missing width or height reads as 0.
    m_size = Media::FrameSize(json.value(kWidth).toInt(), json.value(kHeight).toInt());
    m_frameRate = Media::FrameRate::fromRationalString(json.value(kFrameRate).toString());
    // Unlike the members around it, the ratio is replaced only when its key is present; otherwise
    // the earlier one stays.
    if (json.contains(kEssenceAspectRatio))
        m_aspectRatio = Media::AspectRatio::fromString(json.value(kEssenceAspectRatio).toString(),
                                                       Media::AspectRatio::DisplayAspectRatio);
    // Both labels are reset before reading, so nothing from an earlier body can survive in them.
    m_timecodeStart = Media::Timecode();
    readTimecode(json, kTimecodeStart, m_timecodeStart);
    m_timecodeEnd = Media::Timecode();
    readTimecode(json, kTimecodeEnd, m_timecodeEnd);
    m_dataRate = intFromJSON(json, kDataRate);
    m_gopLength = intFromJSON(json, kGopLength);
    // Negative ids are raised to 0, the value setEncodingAndSize stores for no encoding, so -1 and
    // 0 end up the same.
    m_encodingID = qMax(0, intFromJSON(json, kEncodingID));
    m_dominance = Media::fieldDominanceFromName(json.value(kDominance).toString());
    m_imageSequence = json.value(kImageSequence).toBool();
    return true;
}

// ---------------------------------------------------------------------------

AudioEssenceData::AudioEssenceData(int track, int channel, int bitDepth, int sampleRate, const QString &compression)
    : m_bitDepth(bitDepth), m_sampleRate(sampleRate), m_compression(compression)
{
    // These two belong to the base class, so C++ does not allow them in this constructor's
    // initializer list.
    m_track = track;
    m_channel = channel;
}

QVariant AudioEssenceData::toJSON(int flags) const
{
    QVariantMap json;
    trackToJSON(json, flags);
    json.insert(kBitDepth, uint(m_bitDepth));
    json.insert(kSampleRate, uint(m_sampleRate));
    json.insert(kCompression, m_compression);
    // The flag keeps an unknown count apart from a known count of 0, which is written. As a double
    // the number is exact up to 2^53.
    if (m_hasSampleCount)
        json.insert(kSampleCount, double(m_sampleCount));
    return json;
}

bool AudioEssenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "AudioEssenceData"))
        return false;
    trackFromJSON(json);
    m_bitDepth = json.value(kBitDepth).toInt();
    m_sampleRate = json.value(kSampleRate).toInt();
    m_compression = json.value(kCompression).toString();
    if (json.contains(kSampleCount)) {
        m_sampleCount = 0;
        readInt64(json, kSampleCount, m_sampleCount);
        // The presence of the key alone makes the count known, so a "sample_count" of 0 in the
        // body is written out again by toJSON.
        m_hasSampleCount = true;
    }
    return true;
}

// ---------------------------------------------------------------------------

DataEssenceData::DataEssenceData(int track, int channel)
{
    m_track = track;
    m_channel = channel;
    // Comes last, so that nothing done during construction counts as a modification.
    clearModified();
}

QVariant DataEssenceData::toJSON(int flags) const
{
    QVariantMap json;
    trackToJSON(json, flags);
    json.insert(kEncodingID, idToVariant(m_encodingID));
    const char *caption = enumToText(kCaptionTypes, m_captionType);
    // A caption type outside the table has no text and is written as "none", so the key always
    // holds one of the table's texts.
    json.insert(kCaptionType, QString::fromLatin1(caption ? caption : "none"));
    return json;
}

bool DataEssenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "DataEssenceData"))
        return false;
    trackFromJSON(json);
    m_encodingID = intFromJSON(json, kEncodingID);
    // A missing or unknown text gives NoCaptions. The match is exact, so "CEA708" in capitals is
    // not recognised as "cea708".
    m_captionType = enumFromText(kCaptionTypes, json.value(kCaptionType).toString(), NoCaptions);
    return true;
}

} // namespace Kelm
