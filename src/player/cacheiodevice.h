#pragma once

#include <QIODevice>
#include <QUuid>

namespace Cache {

class Cache;

//! A read-only, random-access device over one file of a cache stack; what
//! the media readers open for a proxy URL. A read the stack cannot serve is
//! an error (-1), never the end of the device.
class IODevice : public QIODevice
{
    Q_OBJECT

public:
    //! Makes the file known to the stack.
    IODevice(Cache *cache, const QUuid &fileId, const QString &url, QObject *parent = nullptr);
    //! Tells the stack this user of the file is gone.
    ~IODevice() override;

    bool open(OpenMode mode) override;
    qint64 size() const override;
    QUuid fileId() const { return m_fileId; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    Cache *m_cache;
    QUuid m_fileId;
};

} // namespace Cache
