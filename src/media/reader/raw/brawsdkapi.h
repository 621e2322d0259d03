#pragma once

// The C interface of the Blackmagic RAW decoding library as the program loads
// it: a thin adapter over the maker's SDK, built and installed beside it,
// exports these entry points. Every call returns a result code, 0 meaning
// success (codes of the maker's COM-style interfaces: 0x80070057 invalid
// argument, 0x80004005 failure ...). Jobs run on the library's own threads,
// which call the two callbacks; kelmBraw_flushJobs returns once every
// submitted job and its callbacks have finished. Texts are UTF-8.

#include <stdint.h>

extern "C" {

typedef struct KelmBrawFactory KelmBrawFactory;
typedef struct KelmBrawCodec KelmBrawCodec;
typedef struct KelmBrawClip KelmBrawClip;
typedef struct KelmBrawClipAudio KelmBrawClipAudio;
typedef struct KelmBrawJob KelmBrawJob;
typedef struct KelmBrawFrame KelmBrawFrame;
typedef struct KelmBrawProcessedImage KelmBrawProcessedImage;
typedef struct KelmBrawMetadataIterator KelmBrawMetadataIterator;

//! Variant types of metadata values (the VARIANT type codes).
enum {
    KelmBrawVtEmpty = 0,
    KelmBrawVtI2 = 2,
    KelmBrawVtI4 = 3,
    KelmBrawVtR4 = 4,
    KelmBrawVtR8 = 5,
    KelmBrawVtText = 8,
    KelmBrawVtUI1 = 17,
    KelmBrawVtUI2 = 18,
    KelmBrawVtUI4 = 19,
    KelmBrawVtArray = 0x2000,
};

//! A metadata value. The library owns `text` until kelmBraw_clearVariant.
typedef struct KelmBrawVariant
{
    uint16_t type;
    union {
        int16_t i2;
        int32_t i4;
        float r4;
        double r8;
        uint8_t ui1;
        uint16_t ui2;
        uint32_t ui4;
    } value;
    const char *text;
    uint32_t textBytes;
} KelmBrawVariant;

//! The resource format of 8-bit RGBA, as a four-character code with the
//! first character in the low byte.
enum { KelmBrawFormatRgbaU8 = 0x61626772 };

//! Called on the library's threads.
typedef struct KelmBrawCallbacks
{
    void *context;
    void (*readComplete)(void *context, KelmBrawJob *job, int32_t result, KelmBrawFrame *frame);
    void (*processComplete)(void *context, KelmBrawJob *job, int32_t result, KelmBrawProcessedImage *image);
} KelmBrawCallbacks;

typedef KelmBrawFactory *(*KelmBrawCreateFactoryFn)(const char *folder);
typedef void (*KelmBrawReleaseFactoryFn)(KelmBrawFactory *factory);
typedef int32_t (*KelmBrawCreateCodecFn)(KelmBrawFactory *factory, KelmBrawCodec **codec);
typedef void (*KelmBrawReleaseCodecFn)(KelmBrawCodec *codec);
typedef int32_t (*KelmBrawOpenClipFn)(KelmBrawCodec *codec, const char *path, KelmBrawClip **clip);
//! The callbacks are copied.
typedef int32_t (*KelmBrawSetCallbacksFn)(KelmBrawCodec *codec, const KelmBrawCallbacks *callbacks);
typedef int32_t (*KelmBrawFlushJobsFn)(KelmBrawCodec *codec);
typedef void (*KelmBrawReleaseClipFn)(KelmBrawClip *clip);
typedef int32_t (*KelmBrawClipUInt32Fn)(KelmBrawClip *clip, uint32_t *value);
typedef int32_t (*KelmBrawClipUInt64Fn)(KelmBrawClip *clip, uint64_t *value);
typedef int32_t (*KelmBrawClipFloatFn)(KelmBrawClip *clip, float *value);
//! Copies the text NUL-terminated into the buffer (cut to fit); *length is
//! the whole text's length in bytes without the NUL.
typedef int32_t (*KelmBrawClipTimecodeFn)(KelmBrawClip *clip, uint64_t frame, char *buffer, uint32_t size,
                                          uint32_t *length);
typedef int32_t (*KelmBrawClipMetadataFn)(KelmBrawClip *clip, KelmBrawMetadataIterator **iterator);
typedef int32_t (*KelmBrawCreateReadJobFn)(KelmBrawClip *clip, uint64_t frame, KelmBrawJob **job);
typedef int32_t (*KelmBrawQueryAudioFn)(KelmBrawClip *clip, KelmBrawClipAudio **audio);
//! Fails once the iterator has passed the last item.
typedef int32_t (*KelmBrawIteratorKeyFn)(KelmBrawMetadataIterator *iterator, char *buffer, uint32_t size,
                                         uint32_t *length);
typedef int32_t (*KelmBrawIteratorValueFn)(KelmBrawMetadataIterator *iterator, KelmBrawVariant *value);
typedef int32_t (*KelmBrawIteratorNextFn)(KelmBrawMetadataIterator *iterator);
typedef void (*KelmBrawReleaseIteratorFn)(KelmBrawMetadataIterator *iterator);
typedef void (*KelmBrawClearVariantFn)(KelmBrawVariant *value);
typedef int32_t (*KelmBrawJobSetUserDataFn)(KelmBrawJob *job, void *userData);
typedef int32_t (*KelmBrawJobGetUserDataFn)(KelmBrawJob *job, void **userData);
typedef int32_t (*KelmBrawJobSubmitFn)(KelmBrawJob *job);
typedef void (*KelmBrawJobReleaseFn)(KelmBrawJob *job);
typedef int32_t (*KelmBrawFrameGetFormatFn)(KelmBrawFrame *frame, uint32_t *format);
typedef int32_t (*KelmBrawFrameSetFormatFn)(KelmBrawFrame *frame, uint32_t format);
typedef int32_t (*KelmBrawFrameCreateDecodeJobFn)(KelmBrawFrame *frame, KelmBrawJob **job);
typedef int32_t (*KelmBrawImageSizeFn)(KelmBrawProcessedImage *image, uint32_t *bytes);
typedef int32_t (*KelmBrawImageResourceFn)(KelmBrawProcessedImage *image, const void **data);
typedef int32_t (*KelmBrawAudioUInt32Fn)(KelmBrawClipAudio *audio, uint32_t *value);
typedef int32_t (*KelmBrawAudioUInt64Fn)(KelmBrawClipAudio *audio, uint64_t *value);
typedef int32_t (*KelmBrawAudioReadFn)(KelmBrawClipAudio *audio, uint64_t startFrame, uint32_t maxFrames,
                                       void *buffer, uint32_t bufferBytes, uint32_t *framesRead,
                                       uint32_t *bytesRead);
typedef void (*KelmBrawReleaseAudioFn)(KelmBrawClipAudio *audio);

} // extern "C"
