/*
 * Shares one loaded R3D library among its users. acquire() loads and initialises it from the
 * folder in the settings and publishes the resolved entry points in m_api for the first holder;
 * release() gives a hold back and supplies the step that finalizes the library. Both run under
 * m_lock, so the user count and the table change together.
 */
#include "media/reader/raw/r3dsdk.h"

#include "util/settings.h"

#include <QDebug>
#include <QFile>

namespace R3d {

namespace {

const char *const statusNames[] = {
    "LibraryNotLoaded:",
    "R3DSDKLibraryNotFound",
    "RedCudaLibraryNotFound",
    "RedOpenCLLibraryNotFound",
    "R3DDecoderLibraryNotFound",
    "LibraryVersionMismatch",
    "InvalidR3DSDKLibrary",
    "InvalidRedCudaLibrary",
    "InvalidRedOpenCLLibrary",
    "InvalidR3DDecoderLibrary",
    "RedCudaLibraryInitializeFailed",
    "SRedOpenCLLibraryInitializeFailed",
    "R3DDecoderLibraryInitializeFailed",
    "R3DSDKLibraryInitializeFailed",
    "InvalidPath",
};

// Gives the loader an untyped address through which it can fill a typed function pointer. The
// pointer is referred to, not copied, so it must outlive the load.
template <typename F>
Media::SdkLibrary::Symbol entry(const char *name, F &function)
{
    return {name, reinterpret_cast<void **>(&function)};
}

} // namespace

SDK::~SDK() = default;

SDK &SDK::instance()
{
    // Built on first use; the language guarantees that threads arriving together get the same
    // finished object.
    static SDK sdk;
    return sdk;
}

QString SDK::libraryFileName()
{
    return QStringLiteral("libkelmr3dsdk.so");
}

const char *SDK::folderSetting()
{
    return "camera-raw/r3d-sdk-folder";
}

QString SDK::statusName(int status)
{
    // Status codes start at 1 while the table starts at 0: 1 gives the first name, 6 gives
    // "LibraryVersionMismatch", and 0 or 16 gives "Unknown".
    if (status >= 1 && status <= int(std::size(statusNames)))
        return QLatin1String(statusNames[status - 1]);
    return QStringLiteral("Unknown");
}

int SDK::users() const
{
    QMutexLocker locker(&m_lock);
    return m_library.users();
}

bool SDK::acquire()
{
    QMutexLocker locker(&m_lock);
    // The setting is read only when nobody holds the library, so a changed folder has no effect
    // while it is in use.
    const QString folder = m_library.users() > 0
                               ? QString()
                               : Settings::instance()->value(Settings::Key(folderSetting())).toString();
    if (m_library.users() == 0)
        qDebug() << "R3D SDK - initialising with path" << folder;
    // The entry points are resolved into a local copy, so a failed attempt leaves m_api as it was.
    Api api = m_api;
    const bool held = m_library.acquire(
        folder, libraryFileName(),
        {entry("kelmR3d_initialize", api.initialize), entry("kelmR3d_finalize", api.finalize),
         entry("kelmR3d_openClip", api.openClip), entry("kelmR3d_closeClip", api.closeClip),
         entry("kelmR3d_width", api.width), entry("kelmR3d_height", api.height),
         entry("kelmR3d_videoFrameCount", api.videoFrameCount), entry("kelmR3d_videoTrackCount", api.videoTrackCount),
         entry("kelmR3d_metadataExists", api.metadataExists), entry("kelmR3d_metadataType", api.metadataType),
         entry("kelmR3d_metadataUInt", api.metadataUInt), entry("kelmR3d_metadataFloat", api.metadataFloat),
         entry("kelmR3d_metadataText", api.metadataText), entry("kelmR3d_timecode", api.timecode),
         entry("kelmR3d_audioChannelCount", api.audioChannelCount),
         entry("kelmR3d_audioSampleCount", api.audioSampleCount),
         entry("kelmR3d_audioBlockCount", api.audioBlockCount), entry("kelmR3d_decodeAudio", api.decodeAudio),
         entry("kelmR3d_decodeVideo", api.decodeVideo)},
        [&] {
            // Called through the local table, because m_api is not filled until the whole
            // acquisition has succeeded.
            const int status = api.initialize(QFile::encodeName(folder).constData(), 0);
            if (status == 0)
                return true;
            qWarning() << "R3D::SDK - failed to initialise. error:" << status;
            qDebug().noquote() << statusName(status);
            return false;
        });
    if (!held) {
        if (!m_library.errorString().isEmpty())
            qWarning().noquote() << "R3D::SDK - not available:" << m_library.errorString() << "(setting"
                                 << folderSetting() << ")";
        return false;
    }
    // Later holders share the entry points the first one resolved.
    if (m_library.users() == 1)
        m_api = api;
    return true;
}

void SDK::release()
{
    QMutexLocker locker(&m_lock);
    m_library.release([this] {
        // finalize is itself an entry of the table, so it has to be called before the table is
        // cleared.
        m_api.finalize();
        m_api = Api();
    });
}

} // namespace R3d
