/*
 * Loads a shared library from an absolute folder, fills in the caller's function pointers and
 * counts the holders. The first acquire() goes through load() and the start callback, and the last
 * release() goes through the stop callback and unload(). A failed load() leaves no handle behind
 * and puts the reason in m_error.
 */
#include "media/reader/raw/sdklibrary.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace Media {

SdkLibrary::~SdkLibrary()
{
    unload();
}

bool SdkLibrary::load(const QString &folder, const QString &fileName, std::initializer_list<Symbol> symbols)
{
    // A repeated load drops the earlier library even if the new one then fails, so pointers
    // resolved before must not be called any more.
    unload();
    m_error.clear();
    if (folder.isEmpty()) {
        m_error = QStringLiteral("no library folder is set");
        return false;
    }
    if (!QDir::isAbsolutePath(folder)) {
        m_error = QStringLiteral("the library folder \"%1\" is not an absolute path").arg(folder);
        return false;
    }
    const QFileInfo file(QDir(QDir::cleanPath(folder)).filePath(fileName));
    if (!file.isFile()) {
        m_error = QStringLiteral("%1 was not found").arg(file.filePath());
        return false;
    }
    // The path holds a slash, so the loader opens exactly this file.
    const QString path = file.absoluteFilePath();
    // Clears any older message, so that the one read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        m_error = QStringLiteral("%1 could not be loaded: %2").arg(path, QString::fromLocal8Bit(reason ? reason : "?"));
        return false;
    }
    for (const Symbol &symbol : symbols) {
        dlerror();
        void *address = dlsym(handle, symbol.name);
        if (!address) {
            m_error = QStringLiteral("%1 lacks the entry point %2").arg(path, QLatin1String(symbol.name));
            // Entries before the missing one are already filled and would point into unloaded code
            // after dlclose.
            for (const Symbol &clear : symbols)
                *clear.address = nullptr;
            dlclose(handle);
            return false;
        }
        *symbol.address = address;
    }
    m_handle = handle;
    m_path = path;
    return true;
}

bool SdkLibrary::acquire(const QString &folder, const QString &fileName, std::initializer_list<Symbol> symbols,
                         const std::function<bool()> &start)
{
    // The arguments are ignored for later holders, who share the pointers the first one had
    // filled.
    if (m_users > 0) {
        ++m_users;
        return true;
    }
    if (!load(folder, fileName, symbols))
        return false;
    // load() has cleared m_error by now, so a refusing start has to report its own reason.
    if (start && !start()) {
        unload();
        return false;
    }
    m_users = 1;
    return true;
}

void SdkLibrary::release(const std::function<void()> &stop)
{
    if (m_users <= 0) {
        qWarning() << "SdkLibrary::release - not held" << m_path;
        return;
    }
    if (--m_users == 0) {
        // The stop callback may call into the library, so it has to run before the unload.
        if (stop)
            stop();
        unload();
    }
}

QString SdkLibrary::readText(const std::function<qint64(char *, qint64)> &call, const char *what)
{
    const qint64 maxBytes = 65536;
    QByteArray buffer(256, '\0');
    qint64 length = call(buffer.data(), buffer.size());
    if (length < 0)
        return QString();
    // A length equal to the buffer size leaves no room for the NUL: 255 bytes fit into 256, but
    // 256 bytes need a second call with 257.
    if (length >= buffer.size()) {
        if (length > maxBytes) {
            qWarning() << "SdkLibrary: text too long, cut:" << what << length;
            length = maxBytes;
        }
        buffer = QByteArray(int(length) + 1, '\0');
        if (call(buffer.data(), buffer.size()) < 0)
            return QString();
    }
    // Whatever the library answered, the text ends at the buffer's first NUL.
    buffer[buffer.size() - 1] = '\0';
    return QString::fromUtf8(buffer.constData());
}

void SdkLibrary::unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

} // namespace Media
