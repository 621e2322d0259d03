#pragma once

#include "media/reader/codec/audiocodecrecords.h"

namespace Media {

//! The header of one compressed audio frame, read from its first bytes.
struct AudioFrameHeader
{
    //! MPEG-1/2/2.5 audio, layers 1 to 3: the layer, rate and channels
    //! (bits per sample is the decoded width, 16). False when the bytes do not
    //! start with a valid header.
    static bool parseMpegAudio(const uchar *data, int size, MpegAudioHeader &header);

    //! A Dolby Digital or Dolby Digital Plus sync frame: the coded fields of
    //! the header record (codes, channel mode, LFE, bit rate, samples and
    //! bytes in the frame; the rate and channels of the coded stream), and,
    //! for Dolby Digital, the production information. False when the bytes do
    //! not start with a valid frame header.
    static bool parseAc3(const uchar *data, int size, Ac3FrameHeader &header, Ac3ProductionInfo &info);
};

} // namespace Media
