#pragma once

// Helpers of the camera-raw tests: where the stand-in libraries are, the
// settings that point the program at them, clip files and the pictures and
// samples the stand-ins make.

#include "fakeclip.h"
#include "media/reader/raw/brawsdk.h"
#include "media/reader/raw/r3dsdk.h"
#include "util/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <dlfcn.h>

namespace RawFixtures {

//! The folder of a stand-in library: "fake-r3d", "fake-r3d-partial", "fake-braw", "fake-braw-partial".
inline QString fakeFolder(const char *name)
{
    return QDir(QStringLiteral(KELM_FAKE_SDK_DIR)).filePath(QLatin1String(name));
}

inline void setR3dFolder(const QString &folder)
{
    Settings::instance()->setValue(Settings::Key(R3d::SDK::folderSetting()), folder, Settings::SessionStore);
}

inline void setBrawFolder(const QString &folder)
{
    Settings::instance()->setValue(Settings::Key(BRaw::Sdk::folderSetting()), folder, Settings::SessionStore);
}

//! Writes a clip description into the folder; its path.
inline QString writeClip(const QString &folder, const QString &name, const QStringList &lines)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("fake-clip\n");
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.write("\n");
    return path;
}

//! The picture a stand-in decodes for a frame: `channels` bytes a pixel.
inline QByteArray picture(quint64 frame, int width, int height, int channels)
{
    QByteArray bytes;
    bytes.reserve(width * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                bytes.append(char(FakeClip::pixel(frame, quint32(x), quint32(y), quint32(c))));
    return bytes;
}

//! Sample frames from `first` on, each channel's sample as its top `bytes`
//! bytes in the given byte order.
inline QByteArray samples(quint64 first, quint64 count, int channels, int bytes, bool bigEndian)
{
    QByteArray out;
    for (quint64 f = first; f < first + count; ++f) {
        for (int c = 0; c < channels; ++c) {
            const quint32 value = quint32(FakeClip::sample(f, quint32(c)));
            for (int b = 0; b < bytes; ++b) {
                const int shift = bigEndian ? 24 - 8 * b : 8 * (4 - bytes + b);
                out.append(char(value >> shift));
            }
        }
    }
    return out;
}

//! Holds a stand-in library loaded for the test's own look at it (the
//! program's loads of the same file share it), and finds its test entry points.
class FakeLibrary
{
public:
    FakeLibrary(const char *folder, const QString &fileName)
        : m_handle(dlopen(QFile::encodeName(QDir(fakeFolder(folder)).filePath(fileName)).constData(), RTLD_NOW))
    {
    }
    ~FakeLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    FakeLibrary(const FakeLibrary &) = delete;
    FakeLibrary &operator=(const FakeLibrary &) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    //! Calls an entry point taking nothing; 0 when it is missing.
    template <typename Result>
    Result call(const char *name) const
    {
        using Function = Result (*)();
        void *address = m_handle ? dlsym(m_handle, name) : nullptr;
        return address ? reinterpret_cast<Function>(address)() : Result();
    }

private:
    void *m_handle;
};

} // namespace RawFixtures
