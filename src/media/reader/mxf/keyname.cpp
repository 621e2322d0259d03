#include "media/reader/mxf/keyname.h"

#include "media/reader/mxf/keydictionary_p.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace Mxf {

namespace {

struct Dictionary
{
    Dictionary() { KeyDictionary::fill(map); }

    QMutex mutex;
    QMap<Key, QString> map;
};

Dictionary &instance()
{
    static Dictionary dictionary;
    return dictionary;
}

} // namespace

KeyName::KeyName(const Key &key, const QString &name)
    : m_key(key)
    , m_name(name)
{
    Dictionary &d = instance();
    QMutexLocker lock(&d.mutex);
    KeyDictionary::add(d.map, key, name);
}

const QMap<Key, QString> &KeyName::dictionary()
{
    return instance().map;
}

QString KeyName::nameOf(const Key &key)
{
    Dictionary &d = instance();
    QMutexLocker lock(&d.mutex);
    const auto it = d.map.constFind(key);
    if (it != d.map.constEnd())
        return it.value();
    // A label registered again under another registry version is the same
    // coding; the walk runs only for keys the map does not hold exactly.
    const QByteArray smpte = QByteArray::fromHex("060E2B34");
    if (key.isValid() && key.bytes().startsWith(smpte)) {
        for (auto entry = d.map.constBegin(); entry != d.map.constEnd(); ++entry) {
            // Both valid: the match logs nothing, which would ask this locked map again.
            if (entry.key().isValid() && entry.key().bytes().startsWith(smpte)
                && entry.key().matchesIgnoringVersion(key))
                return entry.value();
        }
    }
    return QStringLiteral("[unknown]");
}

} // namespace Mxf
