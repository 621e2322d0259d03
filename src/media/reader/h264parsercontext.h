#pragma once

#include "media/reader/h264pps.h"
#include "media/reader/h264sliceheader.h"
#include "media/reader/h264sps.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <memory>

namespace H264 {

struct SeiMessage
{
    qint32 payloadType = 0;
    qint32 payloadSize = 0;
    //! The payload bytes as read (at most what the unit holds).
    QByteArray payload;
};

//! The state of one parse: the NAL header of the unit being read, the tables
//! of parameter sets by id, the current ones, a slice header and the SEI
//! messages of the last SEI unit. Table entries are made zeroed on first use.
class ParserContext
{
public:
    ParserContext();
    ParserContext(const ParserContext &) = delete;
    ParserContext &operator=(const ParserContext &) = delete;

    //! The entry of a valid id (0 to Sps::MaxId or Pps::MaxId), made on first use.
    Sps &sps(int id);
    Pps &pps(int id);
    //! The entry when it was made, else null.
    const Sps *findSps(int id) const;

    Sps &currentSps() { return sps(m_currentSps); }
    Pps &currentPps() { return pps(m_currentPps); }
    void setCurrentSps(int id) { m_currentSps = id; }
    void setCurrentPps(int id) { m_currentPps = id; }
    int currentSpsId() const { return m_currentSps; }

    qint32 forbidden_zero_bit = 0;
    qint32 nal_ref_idc = 0;
    qint32 nal_unit_type = 0;
    SliceHeader sliceHeader;
    QList<SeiMessage> seiMessages;

private:
    std::array<std::unique_ptr<Sps>, Sps::MaxId + 1> m_sps;
    std::array<std::unique_ptr<Pps>, Pps::MaxId + 1> m_pps;
    int m_currentSps = 0;
    int m_currentPps = 0;
};

} // namespace H264
