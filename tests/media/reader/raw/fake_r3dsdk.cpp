// A stand-in of the R3D decoding library for the tests: the entry points the
// program resolves, over clips described by text files (fakeclip.h).
// Built without KELM_FAKE_FULL it lacks the video decode entry point.

#include "fakeclip.h"
#include "media/reader/raw/r3dsdkapi.h"

#include <cstdlib>
#include <cstring>

// Answers the library's C calls from a small text file: opening a clip parses the file into a
// description, and each property call looks up a key in it. Pictures and samples are not stored
// anywhere but computed from the frame, position and channel, so a test can work out the same
// bytes itself. A clip belongs to the caller from a successful open until it is closed. The
// initialisation count and the last decode's mode and track are shared by all clips of the
// process, and the fakeR3d_ functions read them back.
struct KelmR3dClip
{
    FakeClip::Description description;
};

namespace {

int initialised = 0;
uint32_t lastMode = 0;
uint32_t lastTrack = 0;

// Tries the prefixes in a fixed order and stops at the first match, so a key written both as
// "int." and as "text." counts as an integer. The type handed back points at a string literal and
// stays valid after the call; null means the key is absent.
std::string metadataKey(const KelmR3dClip *clip, const char *key, const char **type)
{
    for (const char *prefix : {"int.", "text.", "float."}) {
        if (clip->description.has(std::string(prefix) + key)) {
            *type = prefix;
            return std::string(prefix) + key;
        }
    }
    *type = nullptr;
    return std::string();
}

// Returns the full length of the text without its terminator, even when the buffer took less, so a
// caller can detect a cut or measure first. "A001C002" with a size of 5 stores "A001" and returns
// 8.
size_t copyText(const std::string &text, char *buffer, size_t size)
{
    // With a size of 0 there is no room even for the terminator, and size - 1 would wrap to a huge
    // number.
    if (size > 0) {
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int kelmR3d_initialize(const char *folder, unsigned)
{
    // The status to answer comes from the test's environment.
    const char *status = std::getenv("FAKE_R3D_INIT_STATUS");
    // An unset variable, "0" or text that is not a number falls through to the folder check;
    // another number wins over whatever the folder is.
    if (status && std::atoi(status) != 0)
        return std::atoi(status);
    // Null, empty and relative folders are all refused here, before the count changes.
    if (!folder || folder[0] != '/')
        return 15;
    // A count rather than a flag: each successful call needs its own finalize to bring it back to
    // 0.
    ++initialised;
    return 0;
}

__attribute__((visibility("default"))) void kelmR3d_finalize(void)
{
    --initialised;
}

__attribute__((visibility("default"))) KelmR3dClip *kelmR3d_openClip(const char *path, int *loadStatus)
{
    auto *clip = new KelmR3dClip;
    // On a failed read the clip is freed here and null returned, so the caller has nothing to
    // close.
    if (!FakeClip::read(path, clip->description)) {
        delete clip;
        *loadStatus = 2;
        return nullptr;
    }
    *loadStatus = int(clip->description.number("load_status"));
    // A clip with a nonzero load_status is still handed out, so the caller owns it and has to
    // close it even when the status reports a failure.
    return clip;
}

__attribute__((visibility("default"))) void kelmR3d_closeClip(KelmR3dClip *clip)
{
    delete clip;
}

__attribute__((visibility("default"))) uint32_t kelmR3d_width(const KelmR3dClip *clip)
{
    // A missing key reads as 0. Numbers are parsed with base 0, so "0x40" gives 64 and a leading
    // zero means octal.
    return uint32_t(clip->description.number("width"));
}

__attribute__((visibility("default"))) uint32_t kelmR3d_height(const KelmR3dClip *clip)
{
    return uint32_t(clip->description.number("height"));
}

__attribute__((visibility("default"))) uint32_t kelmR3d_videoFrameCount(const KelmR3dClip *clip)
{
    return uint32_t(clip->description.number("frames"));
}

__attribute__((visibility("default"))) uint32_t kelmR3d_videoTrackCount(const KelmR3dClip *clip)
{
    // Unlike the other counts this one defaults to 1, so a clip without video tracks has to say
    // "tracks=0".
    return uint32_t(clip->description.number("tracks", 1));
}

__attribute__((visibility("default"))) int kelmR3d_metadataExists(const KelmR3dClip *clip, const char *key)
{
    const char *type = nullptr;
    metadataKey(clip, key, &type);
    return type != nullptr;
}

__attribute__((visibility("default"))) int kelmR3d_metadataType(const KelmR3dClip *clip, const char *key)
{
    const char *type = nullptr;
    metadataKey(clip, key, &type);
    if (!type)
        return 0;
    // The first letter of the matched prefix is enough to tell the three apart.
    return type[0] == 'i' ? KelmR3dMetadataInt : type[0] == 't' ? KelmR3dMetadataText : KelmR3dMetadataFloat;
}

__attribute__((visibility("default"))) uint32_t kelmR3d_metadataUInt(const KelmR3dClip *clip, const char *key)
{
    // Looks under "int." alone, so a key of another type reads as 0. The value is narrowed to 32
    // bits: "-2" comes out as 4294967294.
    return uint32_t(std::strtoull(clip->description.text(std::string("int.") + key, "0").c_str(), nullptr, 0));
}

__attribute__((visibility("default"))) float kelmR3d_metadataFloat(const KelmR3dClip *clip, const char *key)
{
    return std::strtof(clip->description.text(std::string("float.") + key, "0").c_str(), nullptr);
}

__attribute__((visibility("default"))) size_t kelmR3d_metadataText(const KelmR3dClip *clip, const char *key,
                                                                   char *buffer, size_t size)
{
    return copyText(clip->description.text(std::string("text.") + key), buffer, size);
}

__attribute__((visibility("default"))) size_t kelmR3d_timecode(const KelmR3dClip *clip, uint64_t, char *buffer,
                                                               size_t size)
{
    // The frame number is ignored: every frame of a clip reports the same timecode.
    return copyText(clip->description.text("timecode"), buffer, size);
}

__attribute__((visibility("default"))) uint32_t kelmR3d_audioChannelCount(const KelmR3dClip *clip)
{
    return uint32_t(clip->description.number("audio_channels"));
}

__attribute__((visibility("default"))) uint64_t kelmR3d_audioSampleCount(const KelmR3dClip *clip)
{
    return uint64_t(clip->description.number("audio_samples"));
}

__attribute__((visibility("default"))) uint64_t kelmR3d_audioBlockCount(const KelmR3dClip *clip)
{
    // Taken as written, not derived from audio_samples, so the test's clip file decides whether
    // the two agree.
    return uint64_t(clip->description.number("audio_blocks"));
}

// On entry count holds the sample frames wanted, on success the number delivered. With 1000
// samples, start 900 and a count of 200, it delivers 100 frames, which is 800 bytes for two
// channels.
__attribute__((visibility("default"))) int kelmR3d_decodeAudio(const KelmR3dClip *clip, uint64_t start,
                                                               uint64_t *count, void *buffer, size_t bytes)
{
    if (clip->description.number("fail_audio"))
        return 3;
    const uint64_t total = uint64_t(clip->description.number("audio_samples"));
    const uint32_t channels = uint32_t(clip->description.number("audio_channels"));
    // The comparison keeps the unsigned subtraction from wrapping. A start at or past the end is
    // no error: the call succeeds with a count of 0.
    uint64_t frames = start < total ? total - start : 0;
    if (frames > *count)
        frames = *count;
    // Checked after the count was cut to what is left, and before anything is written, so on this
    // error both the buffer and the count are unchanged.
    if (frames * channels * 4 > bytes)
        return 4;
    auto *out = static_cast<uint8_t *>(buffer);
    for (uint64_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < channels; ++c) {
            const uint32_t value = uint32_t(FakeClip::sample(start + f, c));
            // Most significant byte first: frame 0 of channel 1 is 0x00000100 and is written as 00
            // 00 01 00.
            for (int b = 0; b < 4; ++b)
                *out++ = uint8_t(value >> (24 - 8 * b));
        }
    }
    // What the real library leaves behind in the rest of the buffer.
    std::memset(out, 0x5a, bytes - frames * channels * 4);
    *count = frames;
    return 0;
}

#ifdef KELM_FAKE_FULL
__attribute__((visibility("default"))) int kelmR3d_decodeVideo(const KelmR3dClip *clip, uint32_t track,
                                                               uint64_t frame, const KelmR3dDecodeJob *job)
{
    // The has() test is needed because a missing key reads as 0, which would make frame 0 fail in
    // every clip. A failing frame leaves the recorded mode and track as they were.
    if (clip->description.has("fail_frame") && uint64_t(clip->description.number("fail_frame")) == frame)
        return 7;
    lastMode = job->mode;
    lastTrack = track;
    // The picture's size follows from the job, not from the clip: 192 bytes a row and a buffer of
    // 6912 bytes make 64 by 36 pixels of three bytes. Pixels are written without gaps, so rowBytes
    // has to be a multiple of 3.
    const size_t width = job->rowBytes / 3;
    // A row size of 0 gives no rows instead of a division by zero.
    const size_t height = job->rowBytes ? job->bufferBytes / job->rowBytes : 0;
    auto *out = static_cast<uint8_t *>(job->output);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                *out++ = FakeClip::pixel(frame, uint32_t(x), uint32_t(y), c);
    return 0;
}
#endif

// For the tests: what the last decode asked for, and whether the library is initialised.
__attribute__((visibility("default"))) uint32_t fakeR3d_lastMode(void)
{
    return lastMode;
}

__attribute__((visibility("default"))) uint32_t fakeR3d_lastTrack(void)
{
    return lastTrack;
}

__attribute__((visibility("default"))) int fakeR3d_initialised(void)
{
    return initialised;
}

} // extern "C"
