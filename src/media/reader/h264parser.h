#pragma once

#include "media/reader/h264bitreader.h"
#include "media/reader/h264parsercontext.h"
#include "util/memsection.h"

namespace H264 {

//! Cuts the first NAL unit out of an Annex B byte stream. On success `nal`
//! holds the unit without its start code and `data` what follows it, from
//! the next start code on (both share the caller's block). Result: the
//! unit's length; -1 when it runs to the end of `data` (then `data` is
//! empty); 0 when there is no start code or fewer than 4 bytes (nothing
//! changes), or when the unit found is empty (then `nal` is empty and `data`
//! starts at the next start code).
int nextNalUnit(Mem::Section &data, Mem::Section &nal);

//! Reads one NAL unit's header and, for a coded slice (types 1, 5, 19), the
//! slice type of its header. `sliceType` is written only for slices, so a
//! caller that needs to know presets it. Result 1 handled, 0 for an empty
//! unit or a type not handled. Each call starts from zeroed parameter sets.
//! Emulation-prevention bytes are read as they stand.
int parseNalUnit(const Mem::Section &nal, quint8 &nalRefIdc, quint8 &nalUnitType, quint8 &sliceType);

// The readers, given a cursor just after the NAL header. They never read
// outside the data (a short unit reads zeros). They return false when a
// value read exceeds a record's capacity: reading stops there and what was
// read before stays.
bool readSps(ParserContext &context, BitReader &reader);
bool readPps(ParserContext &context, BitReader &reader);
bool readSei(ParserContext &context, BitReader &reader);
bool readSliceHeader(ParserContext &context, BitReader &reader);
bool readVui(Vui &vui, Hrd &hrd, BitReader &reader);
bool readHrd(Hrd &hrd, BitReader &reader);
void readScalingList(BitReader &reader, qint32 *list, int size, qint32 &useDefault);
bool readRefPicListReordering(ParserContext &context, BitReader &reader);
bool readPredWeightTable(ParserContext &context, BitReader &reader);
bool readDecRefPicMarking(ParserContext &context, BitReader &reader);

//! The bytes of a NAL unit payload with the emulation-prevention bytes
//! (the 03 of 00 00 03) removed, for readers that need the exact syntax.
QByteArray unescapeRbsp(const uchar *data, qint64 size);

//! An Annex B block without the parameter sets (H.264 sequence and picture,
//! or with `hevc` video, sequence and picture sets) that repeat, byte for
//! byte, the last one of their kind in the same run of non-slice units while
//! no kind they rest on changed: a decoder reads such a repeat to the same
//! state. libavcodec stores every parameter set it meets anew (over 170 KB
//! zeroed for each H.264 picture parameter set, in its parser and in its
//! decoder), so a block of thousands of repeats cost thousands of times its
//! size. Result: the block without them; empty when none was dropped.
QByteArray withoutRepeatedParameterSets(const uchar *data, int size, bool hevc);

} // namespace H264
