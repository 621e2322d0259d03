/*
 * Opens media URLs through one shared opener, created on first use or installed by setInstance.
 * openUrl calls its virtual open, which gets a device from createDevice and opens it read-only, so
 * a subclass can replace either step. The mutex guards the pointers, not the opening itself.
 */
#include "media/reader/urlopener.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

struct Openers
{
    QMutex mutex;
    std::unique_ptr<UrlOpener> current;
    // Not owned: the same object as current, set only by setInstance, so it stays null while the
    // default opener serves.
    UrlOpener *av = nullptr;
};

Openers &openers()
{
    static Openers instance;
    return instance;
}

} // namespace

UrlOpener::UrlOpener() = default;

UrlOpener::~UrlOpener() = default;

std::unique_ptr<QIODevice> UrlOpener::open(const QUrl &url)
{
    std::unique_ptr<QIODevice> device = createDevice(url);
    if (!device)
        return nullptr;
    if (device->open(QIODevice::ReadOnly))
        return device;
    qWarning() << "UrlOpener: failed to open" << url.toString() << device->errorString();
    return nullptr;
}

std::unique_ptr<QIODevice> UrlOpener::createDevice(const QUrl &url)
{
    if (url.scheme() == QLatin1String("file"))
        return std::make_unique<QFile>(url.toLocalFile());
    qWarning() << "UrlOpener: unhandled url scheme" << url;
    return nullptr;
}

std::unique_ptr<QIODevice> UrlOpener::openUrl(const QUrl &url)
{
    return instance()->open(url);
}

void UrlOpener::setInstance(UrlOpener *opener)
{
    Openers &o = openers();
    QMutexLocker lock(&o.mutex);
    // Resetting a unique_ptr to the pointer it already holds would delete the opener being
    // installed.
    if (o.current.get() == opener)
        return;
    o.current.reset(opener);
    o.av = opener;
}

UrlOpener *UrlOpener::instance()
{
    Openers &o = openers();
    QMutexLocker lock(&o.mutex);
    if (!o.current)
        o.current = std::make_unique<UrlOpener>();
    return o.current.get();
}

UrlOpener *UrlOpener::avInstance()
{
    Openers &o = openers();
    QMutexLocker lock(&o.mutex);
    return o.av;
}

} // namespace Media
