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
    return it == d.map.constEnd() ? QStringLiteral("[unknown]") : it.value();
}

} // namespace Mxf
