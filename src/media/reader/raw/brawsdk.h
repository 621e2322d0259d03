#pragma once

#include "media/reader/raw/brawsdkapi.h"
#include "media/reader/raw/sdklibrary.h"

#include <QMutex>
#include <QString>

namespace BRaw {

//! The entry points of the Blackmagic RAW library.
struct Api
{
    KelmBrawCreateFactoryFn createFactory = nullptr;
    KelmBrawReleaseFactoryFn releaseFactory = nullptr;
    KelmBrawCreateCodecFn createCodec = nullptr;
    KelmBrawReleaseCodecFn releaseCodec = nullptr;
    KelmBrawOpenClipFn openClip = nullptr;
    KelmBrawSetCallbacksFn setCallbacks = nullptr;
    KelmBrawFlushJobsFn flushJobs = nullptr;
    KelmBrawReleaseClipFn releaseClip = nullptr;
    KelmBrawClipUInt32Fn width = nullptr;
    KelmBrawClipUInt32Fn height = nullptr;
    KelmBrawClipFloatFn frameRate = nullptr;
    KelmBrawClipUInt64Fn frameCount = nullptr;
    KelmBrawClipTimecodeFn timecode = nullptr;
    KelmBrawClipMetadataFn metadataIterator = nullptr;
    KelmBrawCreateReadJobFn createReadJob = nullptr;
    KelmBrawQueryAudioFn queryAudio = nullptr;
    KelmBrawIteratorKeyFn iteratorKey = nullptr;
    KelmBrawIteratorValueFn iteratorValue = nullptr;
    KelmBrawIteratorNextFn iteratorNext = nullptr;
    KelmBrawReleaseIteratorFn releaseIterator = nullptr;
    KelmBrawClearVariantFn clearVariant = nullptr;
    KelmBrawJobSetUserDataFn jobSetUserData = nullptr;
    KelmBrawJobGetUserDataFn jobGetUserData = nullptr;
    KelmBrawJobSubmitFn jobSubmit = nullptr;
    KelmBrawJobReleaseFn jobRelease = nullptr;
    KelmBrawFrameGetFormatFn frameGetFormat = nullptr;
    KelmBrawFrameSetFormatFn frameSetFormat = nullptr;
    KelmBrawFrameCreateDecodeJobFn frameCreateDecodeJob = nullptr;
    KelmBrawImageSizeFn imageSizeBytes = nullptr;
    KelmBrawImageResourceFn imageResource = nullptr;
    KelmBrawAudioUInt32Fn audioBitDepth = nullptr;
    KelmBrawAudioUInt32Fn audioChannelCount = nullptr;
    KelmBrawAudioUInt32Fn audioSampleRate = nullptr;
    KelmBrawAudioUInt64Fn audioSampleCount = nullptr;
    KelmBrawAudioReadFn audioRead = nullptr;
    KelmBrawReleaseAudioFn releaseAudio = nullptr;
};

//! The process's use of the Blackmagic RAW library: the first reader loads
//! it, under a process-wide lock, from the folder of the setting
//! "camera-raw/braw-sdk-folder"; the last one unloads it.
class Sdk
{
public:
    static Sdk &instance();
    static QString libraryFileName();
    static const char *folderSetting();

    //! The entry points, or null with a warning saying why the library is
    //! not available. A non-null answer must be released.
    const Api *acquire();
    void release();
    //! The folder the library is taken from, for the factory.
    QString folder() const;

private:
    Sdk() = default;

    mutable QMutex m_lock;
    QString m_folder;
    Media::SdkLibrary m_library;
    Api m_api;
};

} // namespace BRaw
