#include "util/picturefetch.h"

#include "util/offguithread.h"

namespace Util {

void fetchPicture(QObject *receiver, PictureFetch fetch, std::function<void(const QImage &)> done)
{
    runOffThread<QImage>(receiver, std::move(fetch), std::move(done));
}

PictureFetches::PictureFetches(QObject *parent) : QObject(parent) {}

QImage PictureFetches::picture(quint64 key, const PictureFetch &fetch)
{
    const auto found = m_slots.constFind(key);
    if (found != m_slots.constEnd())
        return found->image;
    if (!fetch)
        return {};
    Slot &slot = m_slots[key];
    slot.fetch = fetch;
    slot.serial = ++m_serial;
    const quint64 serial = slot.serial;
    fetchPicture(this, fetch, [this, key, serial](const QImage &image) {
        const auto waiting = m_slots.find(key);
        if (waiting == m_slots.end() || waiting->serial != serial)
            return;
        waiting->image = image;
        waiting->fetched = true;
        emit arrived(key, image);
    });
    return {};
}

bool PictureFetches::isFetched(quint64 key) const
{
    const auto found = m_slots.constFind(key);
    return found != m_slots.constEnd() && found->fetched;
}

void PictureFetches::forget(quint64 key)
{
    m_slots.remove(key);
}

void PictureFetches::clear()
{
    m_slots.clear();
}

} // namespace Util
