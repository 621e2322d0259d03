/*
 * Shares one loaded copy of the Blackmagic RAW library among the readers of the process. An
 * acquire call resolves the named entry points into a table and hands out a pointer to it; release
 * gives that use back. The user count kept by m_library decides whether a call is the first one,
 * and one mutex covers the count, the table and the folder together. Each successful acquire needs
 * its own release.
 */
#include "media/reader/raw/brawsdk.h"

#include "util/settings.h"

#include <QDebug>

namespace BRaw {

namespace {

template <typename F>
Media::SdkLibrary::Symbol entry(const char *name, F &function)
{
    // The cast lets function pointers of different types share one symbol list. The resolved
    // address is written through it, so the referenced field must outlive the load.
    return {name, reinterpret_cast<void **>(&function)};
}

} // namespace

Sdk &Sdk::instance()
{
    // Built on the first call, and concurrent first calls wait for it, so the whole process shares
    // one lock and one user count.
    static Sdk sdk;
    return sdk;
}

QString Sdk::libraryFileName()
{
    return QStringLiteral("libkelmbrawsdk.so");
}

const char *Sdk::folderSetting()
{
    return "camera-raw/braw-sdk-folder";
}

QString Sdk::folder() const
{
    // The copy is taken under the lock because acquire and release change the folder; it is empty
    // while nobody holds the library.
    QMutexLocker locker(&m_lock);
    return m_folder;
}

const Api *Sdk::acquire()
{
    QMutexLocker locker(&m_lock);
    // While the library is in use the folder it came from is passed again, so a setting changed
    // meanwhile takes effect only after the last release.
    const QString folder = m_library.users() > 0
                               ? m_folder
                               : Settings::instance()->value(Settings::Key(folderSetting())).toString();
    // Symbols are resolved into a local copy, so a failed load leaves the shared table as it was.
    Api api = m_api;
    const bool held = m_library.acquire(
        folder, libraryFileName(),
        {entry("kelmBraw_createFactory", api.createFactory), entry("kelmBraw_releaseFactory", api.releaseFactory),
         entry("kelmBraw_createCodec", api.createCodec), entry("kelmBraw_releaseCodec", api.releaseCodec),
         entry("kelmBraw_openClip", api.openClip), entry("kelmBraw_setCallbacks", api.setCallbacks),
         entry("kelmBraw_flushJobs", api.flushJobs), entry("kelmBraw_releaseClip", api.releaseClip),
         entry("kelmBraw_width", api.width), entry("kelmBraw_height", api.height),
         entry("kelmBraw_frameRate", api.frameRate), entry("kelmBraw_frameCount", api.frameCount),
         entry("kelmBraw_timecode", api.timecode), entry("kelmBraw_metadataIterator", api.metadataIterator),
         entry("kelmBraw_createReadJob", api.createReadJob), entry("kelmBraw_queryAudio", api.queryAudio),
         entry("kelmBraw_iteratorKey", api.iteratorKey), entry("kelmBraw_iteratorValue", api.iteratorValue),
         entry("kelmBraw_iteratorNext", api.iteratorNext), entry("kelmBraw_releaseIterator", api.releaseIterator),
         entry("kelmBraw_clearVariant", api.clearVariant), entry("kelmBraw_jobSetUserData", api.jobSetUserData),
         entry("kelmBraw_jobGetUserData", api.jobGetUserData), entry("kelmBraw_jobSubmit", api.jobSubmit),
         entry("kelmBraw_jobRelease", api.jobRelease), entry("kelmBraw_frameGetFormat", api.frameGetFormat),
         entry("kelmBraw_frameSetFormat", api.frameSetFormat),
         entry("kelmBraw_frameCreateDecodeJob", api.frameCreateDecodeJob),
         entry("kelmBraw_imageSizeBytes", api.imageSizeBytes), entry("kelmBraw_imageResource", api.imageResource),
         entry("kelmBraw_audioBitDepth", api.audioBitDepth), entry("kelmBraw_audioChannelCount", api.audioChannelCount),
         entry("kelmBraw_audioSampleRate", api.audioSampleRate),
         entry("kelmBraw_audioSampleCount", api.audioSampleCount), entry("kelmBraw_audioRead", api.audioRead),
         entry("kelmBraw_releaseAudio", api.releaseAudio)},
        {});
    if (!held) {
        qWarning().noquote() << "BRaw::Sdk - not available:" << m_library.errorString() << "(setting"
                             << folderSetting() << ")";
        return nullptr;
    }
    // Later holders share the entry points the first one resolved.
    if (m_library.users() == 1) {
        m_api = api;
        m_folder = folder;
    }
    return &m_api;
}

void Sdk::release()
{
    // The clearing is handed to m_library.release instead of being done here, since other holders
    // use the same table. The lambda touches the members directly: the lock is already held, and
    // calling folder() would deadlock.
    QMutexLocker locker(&m_lock);
    m_library.release([this] {
        m_api = Api();
        m_folder.clear();
    });
}

} // namespace BRaw
