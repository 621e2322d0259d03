#pragma once

#include "media/reader/mov/atomtype.h"

namespace Mov {

//! The component type and subtype of a media handler ("hdlr"): "mhlr" and
//! "vide", "soun", "tmcd", ...
class MediaHandler
{
public:
    MediaHandler(const AtomType &type, const AtomType &subtype) : m_type(type), m_subtype(subtype) {}
    virtual ~MediaHandler() = default;

    const AtomType &componentType() const { return m_type; }
    const AtomType &componentSubtype() const { return m_subtype; }

private:
    AtomType m_type;
    AtomType m_subtype;
};

} // namespace Mov
