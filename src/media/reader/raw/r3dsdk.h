#pragma once

#include "media/reader/raw/r3dsdkapi.h"
#include "media/reader/raw/sdklibrary.h"

#include <QMutex>
#include <QString>

namespace R3d {

//! The entry points of the R3D library.
struct Api
{
    KelmR3dInitializeFn initialize = nullptr;
    KelmR3dFinalizeFn finalize = nullptr;
    KelmR3dOpenClipFn openClip = nullptr;
    KelmR3dCloseClipFn closeClip = nullptr;
    KelmR3dClipUInt32Fn width = nullptr;
    KelmR3dClipUInt32Fn height = nullptr;
    KelmR3dClipUInt32Fn videoFrameCount = nullptr;
    KelmR3dClipUInt32Fn videoTrackCount = nullptr;
    KelmR3dMetadataKeyFn metadataExists = nullptr;
    KelmR3dMetadataKeyFn metadataType = nullptr;
    KelmR3dMetadataUIntFn metadataUInt = nullptr;
    KelmR3dMetadataFloatFn metadataFloat = nullptr;
    KelmR3dMetadataTextFn metadataText = nullptr;
    KelmR3dTimecodeFn timecode = nullptr;
    KelmR3dClipUInt32Fn audioChannelCount = nullptr;
    KelmR3dClipUInt64Fn audioSampleCount = nullptr;
    KelmR3dClipUInt64Fn audioBlockCount = nullptr;
    KelmR3dDecodeAudioFn decodeAudio = nullptr;
    KelmR3dDecodeVideoFn decodeVideo = nullptr;
};

//! The process's use of the R3D library: the first reader loads it from the
//! folder of the setting "camera-raw/r3d-sdk-folder" and initialises it, the
//! last one finalises and unloads it. The lock also serialises the opening
//! and closing of clips.
class SDK
{
public:
    SDK() = default;
    virtual ~SDK();
    SDK(const SDK &) = delete;
    SDK &operator=(const SDK &) = delete;

    static SDK &instance();
    //! The file loaded from the folder.
    static QString libraryFileName();
    static const char *folderSetting();
    //! The name of an initialisation status (1 to 15), "Unknown" for others.
    static QString statusName(int status);

    //! True when the library is (or already was) loaded and initialised; the
    //! caller then holds it and must release it.
    bool acquire();
    void release();
    //! The entry points; valid while the caller holds the SDK.
    const Api &api() const { return m_api; }
    QMutex &lock() { return m_lock; }
    int users() const;

private:
    mutable QMutex m_lock;
    Media::SdkLibrary m_library;
    Api m_api;
};

} // namespace R3d
