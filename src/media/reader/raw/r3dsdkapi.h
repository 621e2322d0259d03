#pragma once

// The C interface of the RED R3D decoding library as the program loads it: a
// thin adapter over the maker's SDK, built and installed beside it, exports
// these entry points. Only plain C types cross it, so neither side depends
// on the other's compiler or C++ library. Every call runs on the caller's
// thread.

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct KelmR3dClip KelmR3dClip;

//! What one video decode produces. The caller owns the output buffer.
typedef struct KelmR3dDecodeJob
{
    uint32_t mode;      //!< four-character code, first character in the low byte ("PRFD", "GRHD", ...)
    uint32_t pixelType; //!< four-character code; the program always asks for "8RGB" (8-bit interleaved)
    void *output;       //!< 16-byte aligned
    size_t rowBytes;
    size_t bufferBytes;
} KelmR3dDecodeJob;

//! Metadata item types.
enum { KelmR3dMetadataInt = 1, KelmR3dMetadataText = 2, KelmR3dMetadataFloat = 3 };

//! 0 on success, else a status from 1 to 15.
typedef int (*KelmR3dInitializeFn)(const char *folder, unsigned optionalComponents);
typedef void (*KelmR3dFinalizeFn)(void);
//! Null when the file is not a clip; `loadStatus` 0 when loaded.
typedef KelmR3dClip *(*KelmR3dOpenClipFn)(const char *utf8Path, int *loadStatus);
typedef void (*KelmR3dCloseClipFn)(KelmR3dClip *clip);
typedef uint32_t (*KelmR3dClipUInt32Fn)(const KelmR3dClip *clip);
typedef uint64_t (*KelmR3dClipUInt64Fn)(const KelmR3dClip *clip);
typedef int (*KelmR3dMetadataKeyFn)(const KelmR3dClip *clip, const char *key);
typedef uint32_t (*KelmR3dMetadataUIntFn)(const KelmR3dClip *clip, const char *key);
typedef float (*KelmR3dMetadataFloatFn)(const KelmR3dClip *clip, const char *key);
//! Texts are copied NUL-terminated into the buffer (cut to fit); the return
//! value is the whole text's length in bytes without the NUL.
typedef size_t (*KelmR3dMetadataTextFn)(const KelmR3dClip *clip, const char *key, char *buffer, size_t size);
typedef size_t (*KelmR3dTimecodeFn)(const KelmR3dClip *clip, uint64_t frame, char *buffer, size_t size);
//! Decodes up to *sampleCount sample frames of 32-bit big-endian interleaved
//! samples from startSample into the buffer; *sampleCount becomes the number
//! decoded. 0 on success.
typedef int (*KelmR3dDecodeAudioFn)(const KelmR3dClip *clip, uint64_t startSample, uint64_t *sampleCount,
                                    void *buffer, size_t bufferBytes);
//! Decodes one frame of a video track into the job's buffer; 0 on success.
typedef int (*KelmR3dDecodeVideoFn)(const KelmR3dClip *clip, uint32_t track, uint64_t frame,
                                    const KelmR3dDecodeJob *job);

} // extern "C"
