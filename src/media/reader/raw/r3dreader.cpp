/*
 * Opens one clip through the shared library and answers queries about it until it is destroyed.
 * The constructor takes a hold on the library, opens the clip, checks its size and calls
 * setMode(), which prepares one decode job and one output buffer that decodeFrame() reuses for
 * each picture. A new resolution rebuilds that buffer, while the half-resolution choice changes
 * only the job's mode. Metadata queries ask hasItem() first, so a missing item becomes 0, empty or
 * absent. Audio is read in blocks of a fixed size, each through a temporary buffer.
 */
#include "media/reader/raw/r3dreader.h"

#include "media/fourcc.h"
#include "media/reader/raw/r3dsdk.h"
#include "util/rational.h"

#include <QDebug>
#include <QMutexLocker>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace R3d {

namespace {

// Decode modes by resolution index.
const char *const modes[] = {"PRFD", "PRHD", "GRQD", "GRED", "GRSD"};
// Takes the place of modes[1] when the good decode is chosen; the other indexes have no
// alternative.
const char *const halfGoodMode = "GRHD";
// The last index of modes, so the two must change together.
const qint32 maxResolution = 4;

// The largest picture side taken from a clip, and the longest text item.
const quint32 maxSide = 65536;

// metadata() asks for these items only, and each key is also the item's name in the returned map.
const char *const metadataKeys[] = {
    "anamorphic_mode", "brightness", "camera_firmware_revision", "camera_firmware_version", "camera_id",
    "camera_model", "camera_model_id", "camera_network_name", "camera_pin", "clip_aspect_ratio",
    "clip_aspect_ratio_denominator", "clip_aspect_ratio_numerator", "clip_id", "contrast", "digital_gain_blue",
    "digital_gain_green", "digital_gain_red", "dropped_frame_count", "exposure_compensation", "exposure_time",
    "flip_horizontal", "flip_vertical", "flut_control", "frame_guide_enabled", "frame_guide_name",
    "frame_guide_topleft_x", "frame_guide_topleft_y", "frame_guide_width", "frame_guide_height", "framerate",
    "framerate_denominator", "framerate_numerator", "genlock_setting", "gmt_date", "gmt_time", "hdr_mode",
    "hdr_stops_over", "image_height", "image_width", "iso", "jamsync_setting", "lens_aperture",
    "lens_focal_length", "lens_focus_distance", "lens_focus_distance_near", "lens_focus_distance_far",
    "lens_mount", "linked_camera_setup", "local_date", "local_time", "media_serial_number",
    "motion_mount_nd_stops", "motion_mount_shutter_type", "original_filename", "pixel_aspect_ratio",
    "record_framerate", "redcode", "reel_id", "reel_id_full", "reel_id_8_character", "resolution_format_name",
    "saturation", "sensor_name", "sensor_id", "shadow", "shutter_degrees", "shutter_fractions",
    "shutter_phase_offset", "start_absolute_timecode", "start_edge_timecode", "stereo_setup",
    "user_action_guide_enabled", "user_action_guide_topleft_x", "user_action_guide_topleft_y",
    "user_action_guide_width", "user_action_guide_height", "user_curve_black_x", "user_curve_black_y",
    "user_curve_low_x", "user_curve_low_y", "user_curve_mid_x", "user_curve_mid_y", "user_curve_high_x",
    "user_curve_high_y", "user_curve_white_x", "user_curve_white_y", "user_timecode_preference",
    "user_title_guide_enabled", "user_title_guide_topleft_x", "user_title_guide_topleft_y",
    "user_title_guide_width", "user_title_guide_height", "user_camera_operator", "user_copyright",
    "user_director", "user_director_of_photography", "user_location", "user_production_name", "user_scene",
    "user_take", "user_unit", "white_balance_kelvin", "white_balance_tint", "samplerate", "channel_mask",
    "sample_size",
};

//! Decoded sides are even: an odd result gets 1 added.
quint32 decodedSide(quint32 side, qint32 index)
{
    // For example, 1080 at index 3 gives 135, which becomes 136, and 1 at index 4 gives 0, which
    // is raised to 2. Only a side of 0 stays 0.
    const quint32 shifted = side >> index;
    return shifted % 2 ? shifted + 1 : qMax<quint32>(shifted, side ? 2 : 0);
}

//! A 32-bit value from the library as int32; 0 when it does not fit.
qint32 toInt32(qint64 value)
{
    return value >= 0 && value <= INT_MAX ? qint32(value) : 0;
}

} // namespace

struct Reader::Buffer
{
    // The allocation is rounded up while bytes keeps the size asked for: 100 bytes at alignment 16
    // allocate 112. data stays null when the allocation fails, so users of a buffer have to check
    // it.
    Buffer(size_t alignment, size_t size) : bytes(size)
    {
        // aligned_alloc wants a whole number of alignments.
        data = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    ~Buffer() { std::free(data); }
    // A copy would free the same memory a second time.
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    void *data = nullptr;
    size_t bytes = 0;
};

Reader::Reader(const QString &path)
{
    SDK &sdk = SDK::instance();
    if (!sdk.acquire())
        return;
    // Kept apart from m_clip, because the hold on the library must be given back in the destructor
    // even when the clip does not open.
    m_acquired = true;
    const Api &api = sdk.api();
    {
        QMutexLocker locker(&sdk.lock());
        // Starts as a failure, so the clip counts as open only when the library has written 0.
        int status = -1;
        m_clip = api.openClip(path.toUtf8().constData(), &status);
        // A handle that comes with an error status is closed at once, so past this block a
        // non-null m_clip means a successful open.
        if (m_clip && status != 0) {
            api.closeClip(m_clip);
            m_clip = nullptr;
        }
    }
    if (!m_clip) {
        qWarning().noquote() << "R3d reader failed to read " + path;
        return;
    }
    m_width = api.width(m_clip);
    m_height = api.height(m_clip);
    m_frameCount = api.videoFrameCount(m_clip);
    // Three bytes a pixel of the full picture must fit one buffer.
    if (m_width < 1 || m_height < 1 || m_width > maxSide || m_height > maxSide
        || quint64(m_width) * m_height * 3 > quint64(INT_MAX) || m_frameCount > quint32(INT_MAX)) {
        qWarning() << "R3d::Reader: unusable clip" << path << "size" << m_width << m_height << "frames"
                   << m_frameCount;
        // Giving the clip up makes isOpen() false and sends later queries down their empty paths.
        // The hold on the library remains until the destructor.
        QMutexLocker locker(&sdk.lock());
        api.closeClip(m_clip);
        m_clip = nullptr;
        return;
    }
    setMode(0);
}

Reader::~Reader()
{
    SDK &sdk = SDK::instance();
    // The clip is closed before release(), which can finalize the library and clear the entry
    // points that closeClip is called through.
    if (m_clip) {
        QMutexLocker locker(&sdk.lock());
        sdk.api().closeClip(m_clip);
        m_clip = nullptr;
    }
    m_buffer.reset();
    if (m_acquired)
        sdk.release();
}

// Any index outside 0 to 4 becomes 4. For a clip of 4096 by 2160, index 1 gives a picture of 2048
// by 1080, rows of 6144 bytes and a buffer of 6635520 bytes.
void Reader::setMode(qint32 index)
{
    if (index < 0 || index > maxResolution)
        index = maxResolution;
    // Must be set before the calls below, since the mode and both decoded sides are worked out
    // from it.
    m_resolution = index;
    applyMode();
    m_job.pixelType = Media::FourCC("8RGB").toUInt();
    const size_t width = size_t(decodedWidth());
    const size_t height = size_t(decodedHeight());
    m_buffer = std::make_unique<Buffer>(16, width * height * 3);
    m_job.output = m_buffer->data;
    m_job.rowBytes = width * 3;
    // After a failed allocation the job has a null output and no bytes, and decodeFrame() then
    // returns an empty array.
    m_job.bufferBytes = m_buffer->data ? width * height * 3 : 0;
}

void Reader::applyMode()
{
    m_job.mode = Media::FourCC(decodeMode()).toUInt();
}

int Reader::videoTrackCount() const
{
    if (!m_clip)
        return 0;
    const quint32 count = SDK::instance().api().videoTrackCount(m_clip);
    // Surplus tracks are cut off and the clip stays usable, whereas too many audio channels count
    // as no audio at all.
    if (count > MaxVideoTracks) {
        qWarning() << "R3d::Reader: too many video tracks" << count << "- reading" << MaxVideoTracks;
        return int(MaxVideoTracks);
    }
    return int(count);
}

int Reader::frameCount() const
{
    return m_clip ? int(m_frameCount) : 0;
}

qint32 Reader::decodedWidth() const
{
    return m_clip ? qint32(decodedSide(m_width, m_resolution)) : 0;
}

qint32 Reader::decodedHeight() const
{
    return m_clip ? qint32(decodedSide(m_height, m_resolution)) : 0;
}

QString Reader::decodeMode() const
{
    // The good choice matters only at index 1; at other resolutions it is remembered and has no
    // effect until half is selected.
    return m_clip ? QLatin1String(m_resolution == 1 && m_halfResolutionGood ? halfGoodMode : modes[m_resolution])
                  : QString();
}

QByteArray Reader::decodeFrame(int frame)
{
    if (!m_clip || !m_job.output)
        return QByteArray();
    if (frame < 0 || quint32(frame) >= m_frameCount) {
        qDebug() << "R3D::Reader: decode error: no frame" << frame;
        return QByteArray();
    }
    const int status = SDK::instance().api().decodeVideo(m_clip, 0, quint64(frame), &m_job);
    if (status != 0) {
        qDebug() << "R3D::Reader: decode error:" << status;
        return QByteArray();
    }
    // The array gets its own copy of the pixels, so the next decode can overwrite the buffer
    // without changing pictures already returned.
    return QByteArray(static_cast<const char *>(m_job.output), int(m_job.bufferBytes));
}

QByteArray Reader::clipDecodeFrame(qint64 frame)
{
    // The range is checked before narrowing, because a number such as 4294967296 would otherwise
    // turn into frame 0.
    return frame >= 0 && frame <= INT_MAX ? decodeFrame(int(frame)) : QByteArray();
}

qint32 Reader::setDecodeResolution(qint32 index, bool *changed)
{
    const bool change = index != m_resolution;
    // Without a clip there is no picture to size, so only the index is stored, limited in the same
    // way as in setMode().
    if (change && m_clip)
        setMode(index);
    else if (change)
        m_resolution = index < 0 || index > maxResolution ? maxResolution : index;
    if (changed)
        *changed = change;
    return index;
}

bool Reader::setHalfResolutionGood(bool good)
{
    if (good == m_halfResolutionGood)
        return false;
    m_halfResolutionGood = good;
    // The buffer is kept: its size depends on the resolution index, not on this choice.
    if (m_clip)
        applyMode();
    return true;
}

bool Reader::hasItem(const char *key) const
{
    return m_clip && SDK::instance().api().metadataExists(m_clip, key) != 0;
}

QString Reader::textItem(const char *key) const
{
    if (!hasItem(key))
        return QString();
    const Api &api = SDK::instance().api();
    return Media::SdkLibrary::readText(
        [&](char *buffer, qint64 size) { return qint64(api.metadataText(m_clip, key, buffer, size_t(size))); }, key);
}

// 0 stands both for a missing item and for a stored 0, so callers cannot tell them apart.
qint64 Reader::uintItem(const char *key) const
{
    return hasItem(key) ? qint64(SDK::instance().api().metadataUInt(m_clip, key)) : 0;
}

void Reader::frameRate(qint32 *numerator, qint32 *denominator) const
{
    *numerator = toInt32(uintItem("framerate_numerator"));
    *denominator = toInt32(uintItem("framerate_denominator"));
}

void Reader::aspectRatio(qint32 *numerator, qint32 *denominator) const
{
    *numerator = 0;
    *denominator = 0;
    // The outputs are already 0 and 0, which is what each early return below leaves for the
    // caller.
    if (!hasItem("clip_aspect_ratio_numerator") || !hasItem("clip_aspect_ratio_denominator"))
        return;
    const Api &api = SDK::instance().api();
    const float n = api.metadataFloat(m_clip, "clip_aspect_ratio_numerator");
    const float d = api.metadataFloat(m_clip, "clip_aspect_ratio_denominator");
    // Kept to three decimals; values that would not fit an integer that way are no ratio.
    const auto usable = [](float value) { return std::isfinite(value) && value > 0 && value < 1.0e6f; };
    if (!usable(n) || !usable(d))
        return;
    // For example, 2.4 and 1 are passed on as 2400 and 1000.
    const Rational ratio(qint64(n * 1000), qint64(d * 1000), true);
    if (!ratio.isValid() || ratio.numerator() < 1)
        return;
    *numerator = ratio.numerator();
    *denominator = ratio.denominator();
}

// Without a usable date the result is invalid. With a date but no usable time, Qt sets the time to
// midnight, so "20240315" alone gives the start of that day in UTC.
QDateTime Reader::creationDateTime() const
{
    if (!hasItem("gmt_date"))
        return QDateTime();
    const QString dateText = textItem("gmt_date");
    const QDate date = dateText.isEmpty() ? QDate() : QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
    const QString timeText = hasItem("gmt_time") ? textItem("gmt_time") : QString();
    const QTime time = timeText.isEmpty() ? QTime() : QTime::fromString(timeText, QStringLiteral("hhmmss"));
    return QDateTime(date, time, Qt::UTC);
}

QString Reader::startTimecodeText() const
{
    if (!m_clip)
        return QString();
    const Api &api = SDK::instance().api();
    return Media::SdkLibrary::readText(
        [&](char *buffer, qint64 size) { return qint64(api.timecode(m_clip, 0, buffer, size_t(size))); }, "timecode");
}

QString Reader::redcode() const
{
    return textItem("redcode");
}

QVariantMap Reader::metadata() const
{
    QVariantMap map;
    if (!m_clip)
        return map;
    const Api &api = SDK::instance().api();
    for (const char *key : metadataKeys) {
        if (!hasItem(key))
            continue;
        const QString name = QLatin1String(key);
        // The type reported by the library decides which getter is called; items of a type not
        // listed here are left out of the map.
        switch (api.metadataType(m_clip, key)) {
        case KelmR3dMetadataInt:
            map.insert(name, uint(api.metadataUInt(m_clip, key)));
            break;
        case KelmR3dMetadataText:
            map.insert(name, textItem(key));
            break;
        case KelmR3dMetadataFloat:
            map.insert(name, api.metadataFloat(m_clip, key));
            break;
        default:
            break;
        }
    }
    return map;
}

int Reader::hasAudio() const
{
    // Both conditions are needed: a clip can report audio blocks and still have a channel count
    // that audioChannelCount() refuses and turns into 0.
    return m_clip && SDK::instance().api().audioBlockCount(m_clip) != 0 && audioChannelCount() > 0 ? 1 : 0;
}

int Reader::audioChannelCount() const
{
    if (!m_clip)
        return 0;
    const quint32 count = SDK::instance().api().audioChannelCount(m_clip);
    if (count > MaxAudioChannels) {
        qWarning() << "R3d::Reader: bad audio channel count" << count;
        return 0;
    }
    return int(count);
}

int Reader::audioSampleRate() const
{
    const qint64 rate = uintItem("samplerate");
    // A rate above the limit is treated like a missing one and gives 0.
    return rate <= 768000 ? int(rate) : 0;
}

qint64 Reader::audioSampleCount() const
{
    if (!m_clip)
        return 0;
    const quint64 count = SDK::instance().api().audioSampleCount(m_clip);
    // The library counts in unsigned 64 bits; a count that would turn negative in qint64 is
    // reported as 0.
    return count <= quint64(std::numeric_limits<qint64>::max()) ? qint64(count) : 0;
}

qint64 Reader::audioBlockFrames() const
{
    const int channels = audioChannelCount();
    // A sample takes 4 bytes, so two channels give 1048576 / 8 = 131072 sample frames. With six
    // channels the division leaves a rest: 43690 frames fill 1048560 bytes and the last 16 stay
    // unused.
    return channels > 0 ? AudioBlockBytes / (4 * channels) : 0;
}

QByteArray Reader::readAudioBlock(qint64 block)
{
    const qint64 frames = audioBlockFrames();
    // Testing frames for 0 first keeps the division valid, and the upper limit keeps block *
    // frames within the sample count, so it cannot overflow. With 300000 samples and 131072 frames
    // a block, blocks 0 to 2 pass and block 2 starts at sample 262144.
    if (!hasAudio() || frames == 0 || block < 0 || block > audioSampleCount() / frames)
        return QByteArray();
    const int frameBytes = 4 * audioChannelCount();
    Buffer buffer(512, AudioBlockBytes);
    if (!buffer.data)
        return QByteArray();
    // Goes in as the number of sample frames wanted and comes back as the number decoded.
    uint64_t count = uint64_t(frames);
    const int status = SDK::instance().api().decodeAudio(m_clip, quint64(block * frames), &count, buffer.data,
                                                         size_t(AudioBlockBytes));
    if (status != 0)
        return QByteArray();
    // The buffer holds no more than this many frames, so copying by a larger count would read past
    // its end.
    if (count > uint64_t(frames)) {
        qWarning() << "R3d::Reader: the library reported more audio than asked for" << count;
        count = uint64_t(frames);
    }
    // Only the decoded part is copied, which makes a short block shorter instead of padding it.
    return QByteArray(static_cast<const char *>(buffer.data), int(count) * frameBytes);
}

} // namespace R3d
