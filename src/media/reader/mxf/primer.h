#pragma once

#include "media/reader/mxf/key.h"
#include "media/reader/mxf/localtag.h"

#include <QMap>

namespace Mxf {

class KlvPacket;

//! A partition's primer pack: which local tag this file gives each universal
//! label (for the items that have no fixed tag). Copies share the map.
class Primer
{
public:
    Primer() = default;
    virtual ~Primer();

    //! From a primer pack: a batch of 18-byte entries (tag, label). A bad
    //! entry size gives an empty primer with a warning; entries past the
    //! value's end are not read.
    static Primer fromData(const KlvPacket &packet);

    //! The tag of the label, or the null tag 0.
    LocalTag localTag(const Key &label) const { return m_tags.value(label); }
    int size() const { return m_tags.size(); }
    void insert(const Key &label, const LocalTag &tag) { m_tags.insert(label, tag); }

private:
    QMap<Key, LocalTag> m_tags;
};

} // namespace Mxf
