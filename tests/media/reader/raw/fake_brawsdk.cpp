// A stand-in of the Blackmagic RAW decoding library for the tests: the entry
// points the program resolves, over clips described by text files
// (fakeclip.h). Jobs run on a thread of the codec, as in the real library,
// and call the program's callbacks there. Built without KELM_FAKE_FULL it
// lacks the flush entry point.

#include "fakeclip.h"
#include "media/reader/raw/brawsdkapi.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The cast leaves the top bit set, so both error codes are negative, while success is 0 and the
// end of an iteration is a plain 1.
const int32_t failure = int32_t(0x80004005);
const int32_t invalidArgument = int32_t(0x80070057);
// One set of counters serves the whole process. They are atomic because the codec's thread and the
// program's threads both change them. The second and third only grow, so a test that follows
// another has to compare differences.
std::atomic<int> liveJobs{0};
std::atomic<int> submittedJobs{0};
std::atomic<int> callbackThreadsSeen{0};

// Each key can name a single frame: with read_fail_frame=3, frame 3 gets the failure code and
// frame 2 gets 0. The has() test comes first so that a key left out fails no frame, whatever
// number() returns for it.
int32_t codeOf(const FakeClip::Description &description, const std::string &key, uint64_t frame)
{
    // "<key>=<frame>" fails that frame.
    return description.has(key) && uint64_t(description.number(key)) == frame ? failure : 0;
}

} // namespace

struct KelmBrawFactory
{
};

struct KelmBrawClip
{
    // Borrowed, not owned: releasing the clip leaves the codec alone, and submitting a job of this
    // clip goes through this pointer.
    KelmBrawCodec *codec;
    FakeClip::Description description;
};

struct KelmBrawFrame
{
    KelmBrawClip *clip;
    uint64_t index;
    uint32_t format;
};

struct KelmBrawProcessedImage
{
    // Stays empty unless the job's format was RGBA U8; the size and resource calls report failure
    // for an empty image.
    std::vector<uint8_t> bytes;
};

struct KelmBrawJob
{
    KelmBrawClip *clip;
    bool decode;
    // A copy, so a decode job keeps its index and format after the frame handed to the read
    // callback is gone.
    KelmBrawFrame frame;
    void *userData = nullptr;
};

struct KelmBrawClipAudio
{
    KelmBrawClip *clip;
};

struct KelmBrawMetadataIterator
{
    std::vector<std::pair<std::string, std::string>> items;
    size_t position = 0;
};

// One worker takes jobs from the queue in the order submitted. The mutex guards queue, running and
// stopping; callbacks run with it released.
struct KelmBrawCodec
{
    // Members are built in the order declared, and worker is declared last, so the mutex,
    // conditions, queue and flags exist before run() starts using them. Moving the thread up would
    // break that.
    KelmBrawCodec() : worker([this] { run(); }) {}
    ~KelmBrawCodec()
    {
        {
            // Set under the lock, so the worker cannot test its condition, miss the change and
            // then sleep through the notification.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // The worker leaves only once the queue is empty, so jobs still waiting are run and their
        // callbacks made during the release. Their clips must therefore still exist, and the
        // release must come from another thread, as a thread cannot join itself.
        worker.join();
    }

    void submit(KelmBrawJob *job)
    {
        {
            // Only the pointer is queued. The job stays the caller's and must live until its
            // callback.
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(job);
        }
        ++submittedJobs;
        wake.notify_all();
    }

    void flush()
    {
        // An empty queue is not enough, since the last job is taken off before it runs; running
        // covers that gap. A decode job submitted inside a read callback is queued before running
        // falls, so one flush waits for both. Called from a callback it would never return, as
        // running stays true there.
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return queue.empty() && !running; });
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Reached with an empty queue only when stopping is set; while jobs remain, stopping
            // alone does not end the loop.
            if (queue.empty())
                return;
            KelmBrawJob *job = queue.front();
            queue.pop_front();
            // Set before the lock is released, so that flush() cannot see an empty queue and an
            // idle worker while this job is under way.
            running = true;
            // Callbacks may submit further jobs, which takes the same mutex; holding it here would
            // deadlock them.
            lock.unlock();
            process(job);
            lock.lock();
            running = false;
            idle.notify_all();
        }
    }

    void process(KelmBrawJob *job)
    {
        // Counts jobs run, not distinct threads: a read and the decode that follows it add 2.
        if (std::this_thread::get_id() != callerThread)
            ++callbackThreadsSeen;
        const FakeClip::Description &clip = job->clip->description;
        if (!job->decode) {
            // The callback gets the address of this local copy, valid only until it returns. A
            // format set on it reaches the decode job only if set before that job is created.
            // Nothing touches the job after the callback, so the callback may release it.
            KelmBrawFrame frame = job->frame;
            callbacks.readComplete(callbacks.context, job, codeOf(clip, "read_fail_frame", frame.index), &frame);
            return;
        }
        KelmBrawProcessedImage image;
        const uint64_t width = uint64_t(clip.number("width"));
        const uint64_t height = uint64_t(clip.number("height"));
        if (job->frame.format == KelmBrawFormatRgbaU8) {
            // Bytes go row by row, four to a pixel, so channel c of pixel (x, y) lies at (y *
            // width + x) * 4 + c. In an image 4 wide, pixel (1, 2) starts at byte 36.
            image.bytes.reserve(width * height * 4 + uint64_t(clip.number("image_extra_bytes")));
            for (uint64_t y = 0; y < height; ++y)
                for (uint64_t x = 0; x < width; ++x)
                    for (uint32_t c = 0; c < 4; ++c)
                        image.bytes.push_back(FakeClip::pixel(job->frame.index, uint32_t(x), uint32_t(y), c));
            // Padding past the last pixel makes the reported size differ from width * height * 4.
            image.bytes.resize(image.bytes.size() + size_t(clip.number("image_extra_bytes")), 0xee);
        }
        // The image lives on this stack frame, so the callback must copy the pixels before it
        // returns. A failing frame still gets its image along with the error code.
        callbacks.processComplete(callbacks.context, job, codeOf(clip, "process_fail_frame", job->frame.index),
                                  &image);
    }

    // Null until set, and process() calls them unchecked, so callbacks must be set before the
    // first submit. They are read outside the lock; the locking in submit() makes the earlier
    // write visible to the worker.
    KelmBrawCallbacks callbacks = {};
    std::thread::id callerThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<KelmBrawJob *> queue;
    bool running = false;
    bool stopping = false;
    std::thread worker;
};

namespace {

int32_t copyText(const std::string &text, char *buffer, uint32_t size, uint32_t *length)
{
    // The size includes the terminator, while the length reported is that of the whole text
    // without it, so a caller can spot truncation. For 11 characters and a size of 8, 7 are copied
    // and the length is 11. With size 0 the buffer is not touched, and size - 1 cannot wrap.
    if (size > 0) {
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    *length = uint32_t(text.size());
    return 0;
}

int32_t clipNumber(KelmBrawClip *clip, const char *key, uint32_t *value)
{
    // A missing key is an error and leaves the caller's value unchanged.
    if (!clip->description.has(key))
        return failure;
    *value = uint32_t(clip->description.number(key));
    return 0;
}

} // namespace

// The names are exported unmangled, so they can be looked up by name in the loaded library.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT KelmBrawFactory *kelmBraw_createFactory(const char *folder)
{
    // The folder must be an absolute path. The environment variable counts by being present,
    // whatever its value.
    if (!folder || folder[0] != '/' || std::getenv("FAKE_BRAW_NO_FACTORY"))
        return nullptr;
    return new KelmBrawFactory;
}

FAKE_EXPORT void kelmBraw_releaseFactory(KelmBrawFactory *factory)
{
    delete factory;
}

FAKE_EXPORT int32_t kelmBraw_createCodec(KelmBrawFactory *, KelmBrawCodec **codec)
{
    *codec = new KelmBrawCodec;
    return 0;
}

FAKE_EXPORT void kelmBraw_releaseCodec(KelmBrawCodec *codec)
{
    delete codec;
}

FAKE_EXPORT int32_t kelmBraw_openClip(KelmBrawCodec *codec, const char *path, KelmBrawClip **clip)
{
    auto *opened = new KelmBrawClip{codec, {}};
    // The presence of open_fails is enough, whatever its value. On failure the caller's pointer is
    // not written.
    if (!FakeClip::read(path, opened->description) || opened->description.has("open_fails")) {
        delete opened;
        return failure;
    }
    *clip = opened;
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_setCallbacks(KelmBrawCodec *codec, const KelmBrawCallbacks *callbacks)
{
    // The structure is copied, so the caller's own need not outlive the call; the context pointer
    // inside it must.
    codec->callbacks = *callbacks;
    return 0;
}

#ifdef KELM_FAKE_FULL
FAKE_EXPORT int32_t kelmBraw_flushJobs(KelmBrawCodec *codec)
{
    codec->flush();
    return 0;
}
#endif

FAKE_EXPORT void kelmBraw_releaseClip(KelmBrawClip *clip)
{
    delete clip;
}

FAKE_EXPORT int32_t kelmBraw_width(KelmBrawClip *clip, uint32_t *value)
{
    return clipNumber(clip, "width", value);
}

FAKE_EXPORT int32_t kelmBraw_height(KelmBrawClip *clip, uint32_t *value)
{
    return clipNumber(clip, "height", value);
}

FAKE_EXPORT int32_t kelmBraw_frameRate(KelmBrawClip *clip, float *value)
{
    if (!clip->description.has("rate"))
        return failure;
    *value = std::strtof(clip->description.text("rate").c_str(), nullptr);
    return 0;
}

// Unlike width and height, this reports success without checking that the key is present.
FAKE_EXPORT int32_t kelmBraw_frameCount(KelmBrawClip *clip, uint64_t *value)
{
    *value = uint64_t(clip->description.number("frames"));
    return 0;
}

// The frame number is ignored: every frame gets the clip's one timecode.
FAKE_EXPORT int32_t kelmBraw_timecode(KelmBrawClip *clip, uint64_t, char *buffer, uint32_t size, uint32_t *length)
{
    return copyText(clip->description.text("timecode"), buffer, size, length);
}

FAKE_EXPORT int32_t kelmBraw_metadataIterator(KelmBrawClip *clip, KelmBrawMetadataIterator **iterator)
{
    auto *it = new KelmBrawMetadataIterator;
    for (const auto &line : clip->description.lines) {
        // Whole keys are kept, in the order of the description, because the type and name are cut
        // out of them later. The items are copies, so the iterator does not depend on the clip.
        if (line.first.compare(0, 5, "meta.") == 0)
            it->items.push_back(line);
    }
    *iterator = it;
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_createReadJob(KelmBrawClip *clip, uint64_t frame, KelmBrawJob **job)
{
    // The frame is not checked against the clip's count. A native_format other than RGBA U8 gives
    // a decode without pixels unless the read callback changes the format.
    ++liveJobs;
    *job = new KelmBrawJob{clip, false, {clip, frame, uint32_t(clip->description.number("native_format",
                                                                                       KelmBrawFormatRgbaU8))}};
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_queryAudio(KelmBrawClip *clip, KelmBrawClipAudio **audio)
{
    // The audio_bits key decides whether a clip has audio; its absence gets a code of its own,
    // distinct from the general failure.
    if (!clip->description.has("audio_bits"))
        return int32_t(0x80004002);
    *audio = new KelmBrawClipAudio{clip};
    return 0;
}

// Metadata items are "meta.<type>.<name>=<value>".
FAKE_EXPORT int32_t kelmBraw_iteratorKey(KelmBrawMetadataIterator *it, char *buffer, uint32_t size, uint32_t *length)
{
    if (it->position >= it->items.size())
        return failure;
    const std::string &key = it->items[it->position].first;
    // The search starts after "meta.", so it finds the dot that ends the type. In meta.i4.iso that
    // dot is at 7 and the name starts at 8, giving iso; later dots stay in the name.
    return copyText(key.substr(key.find('.', 5) + 1), buffer, size, length);
}

FAKE_EXPORT int32_t kelmBraw_iteratorValue(KelmBrawMetadataIterator *it, KelmBrawVariant *value)
{
    if (it->position >= it->items.size())
        return failure;
    const std::string &key = it->items[it->position].first;
    // For meta.i4.iso this takes 7 - 5 = 2 characters from position 5, giving i4.
    const std::string type = key.substr(5, key.find('.', 5) - 5);
    const std::string &text = it->items[it->position].second;
    *value = KelmBrawVariant();
    if (type == "i2") {
        value->type = KelmBrawVtI2;
        value->value.i2 = int16_t(std::stoi(text));
    } else if (type == "i4") {
        value->type = KelmBrawVtI4;
        value->value.i4 = int32_t(std::stol(text));
    } else if (type == "r4") {
        value->type = KelmBrawVtR4;
        value->value.r4 = std::stof(text);
    } else if (type == "r8") {
        value->type = KelmBrawVtR8;
        value->value.r8 = std::stod(text);
    } else if (type == "ui1") {
        value->type = KelmBrawVtUI1;
        value->value.ui1 = uint8_t(std::stoul(text));
    } else if (type == "ui2") {
        value->type = KelmBrawVtUI2;
        value->value.ui2 = uint16_t(std::stoul(text));
    } else if (type == "ui4") {
        value->type = KelmBrawVtUI4;
        value->value.ui4 = uint32_t(std::stoul(text));
    } else if (type == "array") {
        // Only the type is set; the item's text is ignored and no elements are supplied.
        value->type = KelmBrawVtArray | KelmBrawVtI4;
    } else {
        // Any other type name ends up as text. The copy has no terminator, so readers must go by
        // textBytes. It belongs to the variant until cleared, and since reading an item overwrites
        // the variant without freeing, clear it before reuse.
        value->type = KelmBrawVtText;
        char *copy = new char[text.size()];
        std::memcpy(copy, text.data(), text.size());
        value->text = copy;
        value->textBytes = uint32_t(text.size());
    }
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_iteratorNext(KelmBrawMetadataIterator *it)
{
    // The iterator starts on the first item, so read before advancing. With two items the first
    // call returns 0 and the second 1, after which key and value fail.
    ++it->position;
    return it->position < it->items.size() ? 0 : 1;
}

FAKE_EXPORT void kelmBraw_releaseIterator(KelmBrawMetadataIterator *it)
{
    delete it;
}

FAKE_EXPORT void kelmBraw_clearVariant(KelmBrawVariant *value)
{
    delete[] value->text;
    // Makes a second clear harmless, as deleting null does nothing.
    value->text = nullptr;
    value->type = KelmBrawVtEmpty;
}

FAKE_EXPORT int32_t kelmBraw_jobSetUserData(KelmBrawJob *job, void *data)
{
    job->userData = data;
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_jobGetUserData(KelmBrawJob *job, void **data)
{
    *data = job->userData;
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_jobSubmit(KelmBrawJob *job)
{
    // A refused job is neither queued nor counted as submitted and gets no callback, so the caller
    // still has to release it.
    if (codeOf(job->clip->description, job->decode ? "decode_submit_fail_frame" : "submit_fail_frame",
               job->frame.index))
        return invalidArgument;
    job->clip->codec->submit(job);
    return 0;
}

FAKE_EXPORT void kelmBraw_jobRelease(KelmBrawJob *job)
{
    --liveJobs;
    // The queue holds bare pointers, so a submitted job may be released only from its callback or
    // later.
    delete job;
}

FAKE_EXPORT int32_t kelmBraw_frameGetFormat(KelmBrawFrame *frame, uint32_t *format)
{
    *format = frame->format;
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_frameSetFormat(KelmBrawFrame *frame, uint32_t format)
{
    frame->format = format;
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_frameCreateDecodeJob(KelmBrawFrame *frame, KelmBrawJob **job)
{
    ++liveJobs;
    *job = new KelmBrawJob{frame->clip, true, *frame};
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_imageSizeBytes(KelmBrawProcessedImage *image, uint32_t *bytes)
{
    if (image->bytes.empty())
        return failure;
    *bytes = uint32_t(image->bytes.size());
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_imageResource(KelmBrawProcessedImage *image, const void **data)
{
    if (image->bytes.empty())
        return failure;
    *data = image->bytes.data();
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_audioBitDepth(KelmBrawClipAudio *audio, uint32_t *value)
{
    return clipNumber(audio->clip, "audio_bits", value);
}

FAKE_EXPORT int32_t kelmBraw_audioChannelCount(KelmBrawClipAudio *audio, uint32_t *value)
{
    return clipNumber(audio->clip, "audio_channels", value);
}

FAKE_EXPORT int32_t kelmBraw_audioSampleRate(KelmBrawClipAudio *audio, uint32_t *value)
{
    return clipNumber(audio->clip, "audio_rate", value);
}

FAKE_EXPORT int32_t kelmBraw_audioSampleCount(KelmBrawClipAudio *audio, uint64_t *value)
{
    *value = uint64_t(audio->clip->description.number("audio_samples"));
    return 0;
}

FAKE_EXPORT int32_t kelmBraw_audioRead(KelmBrawClipAudio *audio, uint64_t start, uint32_t maxFrames, void *buffer,
                                       uint32_t bufferBytes, uint32_t *framesRead, uint32_t *bytesRead)
{
    const FakeClip::Description &clip = audio->clip->description;
    // Here the value has to be nonzero; the key's presence alone does not fail the read.
    if (clip.number("audio_read_fails"))
        return failure;
    const uint32_t bytesPerSample = uint32_t(clip.number("audio_bits")) / 8;
    const uint32_t channels = uint32_t(clip.number("audio_channels"));
    const uint64_t total = uint64_t(clip.number("audio_samples"));
    // A start at or past the end gives 0 frames and success, and the test keeps the unsigned
    // subtraction from wrapping. With 1000 samples, a start of 900 and at most 256 frames, 100 are
    // read.
    uint64_t frames = start < total ? total - start : 0;
    if (frames > maxFrames)
        frames = maxFrames;
    // Checked before anything is written: a short buffer is refused, not partly filled. 100 frames
    // of 2 channels at 24 bits need 600 bytes. The product is 64-bit because frames is.
    if (frames * channels * bytesPerSample > bufferBytes)
        return invalidArgument;
    auto *out = static_cast<uint8_t *>(buffer);
    for (uint64_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < channels; ++c) {
            // Little-endian, the top bytes of the 32-bit pattern.
            const uint32_t value = uint32_t(FakeClip::sample(start + f, c));
            // At 3 bytes a sample the shifts are 8, 16 and 24, so 0x11223344 is written as 33 22
            // 11; at 2 bytes they are 16 and 24.
            for (uint32_t b = 0; b < bytesPerSample; ++b)
                *out++ = uint8_t(value >> (8 * (4 - bytesPerSample + b)));
        }
    }
    *framesRead = uint32_t(frames);
    // A library that claims more bytes than it wrote, for the tests of the counts' checks.
    *bytesRead = uint32_t(frames * channels * bytesPerSample + uint64_t(clip.number("audio_extra_bytes")));
    return 0;
}

FAKE_EXPORT void kelmBraw_releaseAudio(KelmBrawClipAudio *audio)
{
    // The clip is only borrowed and stays open; it must outlive reads made through this object.
    delete audio;
}

// For the tests: jobs made and not released, jobs submitted, and callbacks
// that ran on another thread than the codec's maker.
FAKE_EXPORT int fakeBraw_liveJobs(void)
{
    return liveJobs;
}

FAKE_EXPORT int fakeBraw_submittedJobs(void)
{
    return submittedJobs;
}

FAKE_EXPORT int fakeBraw_callbacksOnOtherThreads(void)
{
    return callbackThreadsSeen;
}
