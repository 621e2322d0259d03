#pragma once

#include "media/reader/mxf/key.h"

#include <QMap>
#include <QString>

namespace Mxf {

//! One entry of the process-wide dictionary that names keys in log lines.
//! Making one registers it; a key registered twice keeps its first name
//! (with the warning "Mxf::KeyName duplicate"). The dictionary is created
//! on first use (safely from any thread) already holding every known key
//! of the reader, and serves text output only.
class KeyName
{
public:
    KeyName(const Key &key, const QString &name);

    const Key &key() const { return m_key; }
    const QString &name() const { return m_name; }

    static const QMap<Key, QString> &dictionary();
    //! The registered name, or "[unknown]".
    static QString nameOf(const Key &key);

private:
    Key m_key;
    QString m_name;
};

} // namespace Mxf
