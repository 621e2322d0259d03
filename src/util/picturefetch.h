#pragma once

#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>

namespace Util {

//! Fetches a picture; may wait for a service, a database or a file.
using PictureFetch = std::function<QImage()>;

//! Runs \a fetch on the global thread pool and hands its picture to \a done on
//! the thread of \a receiver; nothing is handed over once \a receiver has gone.
//! Views ask for pictures while they paint: the fetch must never wait there.
void fetchPicture(QObject *receiver, PictureFetch fetch, std::function<void(const QImage &)> done);

//! The pictures of a model's rows, each fetched off the calling thread at most
//! once per key: a picture on its way, and one whose fetch gave none, read as a
//! null image, so that a repaint never asks again until the key is forgotten.
//! The fetch (and what it holds, such as the asset it reads) is kept with the
//! key, so a key made from an object's address cannot come to another object.
class PictureFetches : public QObject
{
    Q_OBJECT

public:
    explicit PictureFetches(QObject *parent = nullptr);

    //! The picture fetched for \a key; the first ask starts \a fetch.
    QImage picture(quint64 key, const PictureFetch &fetch);
    //! Whether the fetch for \a key has ended (with a picture or without).
    bool isFetched(quint64 key) const;
    //! The next ask fetches again; a fetch on its way is not handed over.
    void forget(quint64 key);
    void clear();

signals:
    //! The fetch for \a key ended; \a image is null when it gave no picture.
    void arrived(quint64 key, const QImage &image);

private:
    struct Slot
    {
        PictureFetch fetch;
        QImage image;
        quint64 serial = 0;
        bool fetched = false;
    };
    QHash<quint64, Slot> m_slots;
    quint64 m_serial = 0;
};

} // namespace Util
