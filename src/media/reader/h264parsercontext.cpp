/*
 * Keeps parameter sets in tables indexed by id and allocates each on first request, while
 * findSps() only looks.
 */
#include "media/reader/h264parsercontext.h"

namespace H264 {

ParserContext::ParserContext() = default;

Sps &ParserContext::sps(int id)
{
    // An id out of range lands on the nearest end: 40 gives entry 31.
    id = qBound(0, id, Sps::MaxId);
    if (!m_sps[id])
        m_sps[id] = std::make_unique<Sps>();
    return *m_sps[id];
}

Pps &ParserContext::pps(int id)
{
    id = qBound(0, id, Pps::MaxId);
    if (!m_pps[id])
        m_pps[id] = std::make_unique<Pps>();
    return *m_pps[id];
}

const Sps *ParserContext::findSps(int id) const
{
    return id >= 0 && id <= Sps::MaxId ? m_sps[id].get() : nullptr;
}

} // namespace H264
