/*
 * Splits an H.264 byte stream into NAL units and decodes their headers field by field in bitstream
 * order. nextNalUnit cuts a unit off the front of the data, and parseNalUnit reads its header byte
 * and passes the same BitReader on to the reader for that type. These readers share a
 * ParserContext: parameter sets go into slots chosen by id, and a slice header selects its PPS
 * slot and through it an SPS slot, whose fields decide which slice fields exist and how wide they
 * are. Two further functions work on raw bytes without a context, removing emulation prevention
 * bytes and verbatim repeats of parameter sets.
 */
#include "media/reader/h264parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace H264 {

namespace {

// Profiles whose SPS carries chroma_format_idc, the bit depths and the
// scaling matrices (ITU-T H.264 7.3.2.1.1), and 144, the High 4:4:4 profile of
// the 2005 edition, which streams of that time still carry.
bool hasChromaInfo(qint32 profile)
{
    // The answer decides how many bits readSps consumes, so a profile missing here would shift
    // every SPS field after the id.
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135: case 144:
        return true;
    default:
        return false;
    }
}

// ue(v) values are unsigned 32-bit codes; the capacities are small.
bool exceeds(quint32 value, int max)
{
    // The test is unsigned and comes before the cast to qint32: 4294967295 would become -1 and
    // pass a signed comparison, then serve as an index or a count.
    return value > quint32(max);
}

// Clamps a field width computed from stream values to what readBits can deliver. A stored log2
// value of 100 plus 4 gives 104 and is cut to 32; a negative sum gives 0 bits, which reads as 0.
int bitsFor(qint64 n)
{
    return int(qBound<qint64>(0, n, 32));
}

// Ceil(Log2(n)) for n >= 1.
int ceilLog2(quint64 n)
{
    // Finds the smallest power of two not below n: 1 gives 0, 5 gives 3 and 8 gives 3. The cap of
    // 32 ends the loop for larger n and matches the widest read.
    int bits = 0;
    while ((quint64(1) << bits) < n && bits < 32)
        ++bits;
    return bits;
}

// Scaling lists of 4:4:4 streams beyond the record's eight are read and dropped.
void readScalingLists(BitReader &reader, int count, ScalingMatrix &m)
{
    // The lists come as six of 4x4 followed by those of 8x8, so index 6 is the first 8x8 list.
    // Each has its own present flag, and an absent list keeps the values the matrix already had.
    for (int i = 0; i < count; ++i) {
        const qint32 present = qint32(reader.readBits(1));
        if (i < 8)
            m.present[i] = present;
        if (!present)
            continue;
        if (i < 6) {
            readScalingList(reader, m.ScalingList4x4[i], 16, m.UseDefaultScalingMatrix4x4Flag[i]);
        } else if (i < 8) {
            readScalingList(reader, m.ScalingList8x8[i - 6], 64, m.UseDefaultScalingMatrix8x8Flag[i - 6]);
        } else {
            // The list still has to be parsed to its end, because its length in bits is known only
            // by decoding it and the next field starts right after it.
            qint32 scratch[64];
            qint32 useDefault = 0;
            readScalingList(reader, scratch, 64, useDefault);
        }
    }
}

} // namespace

// Moves the first unit, without its start code, into nal and advances data to the zeros that
// follow it. With 00 00 01 67 42 00 00 01 68 CE the first call gives 67 42 and returns 2; the
// second gives 68 CE, leaves data empty and returns -1, which marks a unit ended by the end of the
// data.
int nextNalUnit(Mem::Section &data, Mem::Section &nal)
{
    const qint64 n = data.size();
    if (n < 4)
        return 0;
    const uchar *b = data.constData();
    if (!b)
        return 0;
    qint64 start = -1;
    // The loop reads up to b[i + 3], and this bound keeps that inside the data; with n = 4 only i
    // = 0 is tried.
    const qint64 lastStart = qMax<qint64>(0, n - 5);
    for (qint64 i = 0; i <= lastStart; ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            start = i + 3;
            break;
        }
        // The four-byte form is tested at the same position as the short one, so its first zero is
        // taken as part of the start code.
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 1) {
            start = i + 4;
            break;
        }
    }
    if (start < 0)
        return 0;
    qint64 end = -1;
    for (qint64 j = start; j + 3 < n; ++j) {
        // Three zeros end the unit as well as 00 00 01 does, so padding and the leading zero of a
        // four-byte start code stay out of nal.
        if (b[j] == 0 && b[j + 1] == 0 && (b[j + 2] == 0 || b[j + 2] == 1)) {
            end = j;
            break;
        }
    }
    if (end < 0) {
        nal = data.mid(quint32(start), quint32(n - start));
        data = data.from(quint32(n));
        return -1;
    }
    nal = data.mid(quint32(start), quint32(end - start));
    data = data.from(quint32(end));
    return int(end - start);
}

// Returns 1 for a unit that was recognised and read, 0 otherwise. The outputs are written only
// once their values are known: an empty unit changes none of them, and sliceType changes only for
// slice units.
int parseNalUnit(const Mem::Section &nal, quint8 &nalRefIdc, quint8 &nalUnitType, quint8 &sliceType)
{
    if (nal.size() == 0)
        return 0;
    const uchar *bytes = nal.constData();
    if (!bytes)
        return 0;
    BitReader reader(bytes, nal.size());
    // The context lives for this one call, so parameter sets read from one unit are not there when
    // the next one is parsed.
    ParserContext context;
    context.forbidden_zero_bit = qint32(reader.readBits(1));
    context.nal_ref_idc = qint32(reader.readBits(2));
    context.nal_unit_type = qint32(reader.readBits(5));
    nalRefIdc = quint8(context.nal_ref_idc);
    nalUnitType = quint8(context.nal_unit_type);
    switch (context.nal_unit_type) {
    case 1:
    case 5:
    case 19:
        // The result is not checked because slice_type is the second field of the header, read
        // before anything that depends on a parameter set; it is valid even when a later field
        // makes the reader give up.
        readSliceHeader(context, reader);
        sliceType = quint8(context.sliceHeader.slice_type & 0xff);
        return 1;
    case 6:
        return readSei(context, reader) ? 1 : 0;
    case 7:
        return readSps(context, reader) ? 1 : 0;
    case 8:
        return readPps(context, reader) ? 1 : 0;
    // Access unit delimiter, end of sequence and end of stream: accepted by type alone, their
    // content is not read.
    case 9:
    case 10:
    case 11:
        return 1;
    default:
        return 0;
    }
}

// Decodes a list stored as differences, each entry starting from the one before and the first from
// 8. Once a sum comes out as 0 no more codes are read and the last value fills the rest:
// differences 8 and -16 give 16, then 0, so all entries become 16.
void readScalingList(BitReader &reader, qint32 *list, int size, qint32 &useDefault)
{
    qint64 lastScale = 8;
    qint64 nextScale = 8;
    for (int j = 0; j < size; ++j) {
        if (nextScale != 0) {
            const qint64 delta = reader.readSe();
            // The double modulo keeps the result within 0 to 255 for a negative sum too, since %
            // in C++ keeps the sign: -3 becomes 253.
            nextScale = ((lastScale + delta) % 256 + 256) % 256;
            // Only a 0 at the very first entry asks for the default matrix. The flag then stays 1,
            // because nextScale is 0 and this branch is not entered again.
            useDefault = (j == 0 && nextScale == 0) ? 1 : 0;
        }
        list[j] = qint32(nextScale == 0 ? lastScale : nextScale);
        lastScale = list[j];
    }
}

bool readSps(ParserContext &context, BitReader &reader)
{
    // The fields before the id are collected in a separate record, since the slot they belong to
    // is not known until the id has been read and checked.
    Sps head;
    head.profile_idc = qint32(reader.readBits(8));
    head.constraint_set0_flag = qint32(reader.readBits(1));
    head.constraint_set1_flag = qint32(reader.readBits(1));
    head.constraint_set2_flag = qint32(reader.readBits(1));
    head.constraint_set3_flag = qint32(reader.readBits(1));
    head.constraint_set4_flag = qint32(reader.readBits(1));
    head.constraint_set5_flag = qint32(reader.readBits(1));
    head.reserved_zero_2bits = qint32(reader.readBits(2));
    head.level_idc = qint32(reader.readBits(8));
    const quint32 id = reader.readUe();
    if (exceeds(id, Sps::MaxId))
        return false;
    head.seq_parameter_set_id = qint32(id);
    context.setCurrentSps(int(id));
    Sps &sps = context.currentSps();
    // Replaces the whole slot, so no optional field of an earlier SPS with this id survives. A
    // later return of false leaves the slot filled up to the point of failure.
    sps = head;

    if (hasChromaInfo(sps.profile_idc)) {
        sps.chroma_format_idc = qint32(reader.readUe());
        if (sps.chroma_format_idc == 3)
            sps.separate_colour_plane_flag = qint32(reader.readBits(1));
        sps.bit_depth_luma_minus8 = qint32(reader.readUe());
        sps.bit_depth_chroma_minus8 = qint32(reader.readUe());
        sps.qpprime_y_zero_transform_bypass_flag = qint32(reader.readBits(1));
        sps.seq_scaling_matrix_present_flag = qint32(reader.readBits(1));
        if (sps.seq_scaling_matrix_present_flag) {
            // In 4:4:4 the two chroma planes have 8x8 lists of their own, which makes six 8x8
            // lists instead of two: 6 + 6 = 12 against 6 + 2 = 8.
            readScalingLists(reader, sps.chroma_format_idc == 3 ? 12 : 8, sps.seq_scaling);
        }
    }

    sps.log2_max_frame_num_minus4 = qint32(reader.readUe());
    sps.pic_order_cnt_type = qint32(reader.readUe());
    // Type 2 derives the picture order from frame_num and carries no fields, so it passes through
    // both branches.
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = qint32(reader.readUe());
    } else if (sps.pic_order_cnt_type == 1) {
        sps.delta_pic_order_always_zero_flag = qint32(reader.readBits(1));
        sps.offset_for_non_ref_pic = reader.readSe();
        sps.offset_for_top_to_bottom_field = reader.readSe();
        const quint32 cycle = reader.readUe();
        // The count bounds the writes into offset_for_ref_frame and therefore has to be checked
        // before the loop.
        if (exceeds(cycle, Sps::MaxRefFramesInPocCycle))
            return false;
        sps.num_ref_frames_in_pic_order_cnt_cycle = qint32(cycle);
        for (quint32 i = 0; i < cycle; ++i)
            sps.offset_for_ref_frame[i] = reader.readSe();
    }

    sps.max_num_ref_frames = qint32(reader.readUe());
    sps.gaps_in_frame_num_value_allowed_flag = qint32(reader.readBits(1));
    sps.pic_width_in_mbs_minus1 = qint32(reader.readUe());
    sps.pic_height_in_map_units_minus1 = qint32(reader.readUe());
    sps.frame_mbs_only_flag = qint32(reader.readBits(1));
    // The flag is in the stream only when field or field-pair macroblocks are possible.
    if (!sps.frame_mbs_only_flag)
        sps.mb_adaptive_frame_field_flag = qint32(reader.readBits(1));
    sps.direct_8x8_inference_flag = qint32(reader.readBits(1));
    sps.frame_cropping_flag = qint32(reader.readBits(1));
    if (sps.frame_cropping_flag) {
        sps.frame_crop_left_offset = qint32(reader.readUe());
        sps.frame_crop_right_offset = qint32(reader.readUe());
        sps.frame_crop_top_offset = qint32(reader.readUe());
        sps.frame_crop_bottom_offset = qint32(reader.readUe());
    }
    sps.vui_parameters_present_flag = qint32(reader.readBits(1));
    if (sps.vui_parameters_present_flag && !readVui(sps.vui, sps.hrd, reader))
        return false;
    reader.skipTrailingBits();
    return true;
}

// Each group of fields follows its own present flag; a group that is absent keeps the values vui
// came with. Fails only when an HRD part does.
bool readVui(Vui &vui, Hrd &hrd, BitReader &reader)
{
    vui.aspect_ratio_info_present_flag = qint32(reader.readBits(1));
    if (vui.aspect_ratio_info_present_flag) {
        vui.aspect_ratio_idc = qint32(reader.readBits(8));
        // 255 is Extended_SAR: the ratio is not one from the standard's table but follows as an
        // explicit width and height.
        if (vui.aspect_ratio_idc == 255) {
            vui.sar_width = qint32(reader.readBits(16));
            vui.sar_height = qint32(reader.readBits(16));
        }
    }
    vui.overscan_info_present_flag = qint32(reader.readBits(1));
    if (vui.overscan_info_present_flag)
        vui.overscan_appropriate_flag = qint32(reader.readBits(1));
    vui.video_signal_type_present_flag = qint32(reader.readBits(1));
    if (vui.video_signal_type_present_flag) {
        vui.video_format = qint32(reader.readBits(3));
        vui.video_full_range_flag = qint32(reader.readBits(1));
        vui.colour_description_present_flag = qint32(reader.readBits(1));
        if (vui.colour_description_present_flag) {
            vui.colour_primaries = qint32(reader.readBits(8));
            vui.transfer_characteristics = qint32(reader.readBits(8));
            vui.matrix_coefficients = qint32(reader.readBits(8));
        }
    }
    vui.chroma_loc_info_present_flag = qint32(reader.readBits(1));
    if (vui.chroma_loc_info_present_flag) {
        vui.chroma_sample_loc_type_top_field = qint32(reader.readUe());
        vui.chroma_sample_loc_type_bottom_field = qint32(reader.readUe());
    }
    vui.timing_info_present_flag = qint32(reader.readBits(1));
    if (vui.timing_info_present_flag) {
        // All 32 bits are kept, so a value of 2^31 or more shows as negative in the qint32 and has
        // to be converted to quint32 to be read as a number.
        vui.num_units_in_tick = qint32(reader.readBits(32));
        vui.time_scale = qint32(reader.readBits(32));
        vui.fixed_frame_rate_flag = qint32(reader.readBits(1));
    }
    vui.nal_hrd_parameters_present_flag = qint32(reader.readBits(1));
    if (vui.nal_hrd_parameters_present_flag && !readHrd(hrd, reader))
        return false;
    vui.vcl_hrd_parameters_present_flag = qint32(reader.readBits(1));
    // The NAL and VCL parameters share one record: when both are present, the VCL values overwrite
    // the NAL ones. Both must be read in any case to reach the fields behind them.
    if (vui.vcl_hrd_parameters_present_flag && !readHrd(hrd, reader))
        return false;
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag)
        vui.low_delay_hrd_flag = qint32(reader.readBits(1));
    vui.pic_struct_present_flag = qint32(reader.readBits(1));
    vui.bitstream_restriction_flag = qint32(reader.readBits(1));
    if (vui.bitstream_restriction_flag) {
        vui.motion_vectors_over_pic_boundaries_flag = qint32(reader.readBits(1));
        vui.max_bytes_per_pic_denom = qint32(reader.readUe());
        vui.max_bits_per_mb_denom = qint32(reader.readUe());
        vui.log2_max_mv_length_horizontal = qint32(reader.readUe());
        vui.log2_max_mv_length_vertical = qint32(reader.readUe());
        vui.max_num_reorder_frames = qint32(reader.readUe());
        vui.max_dec_frame_buffering = qint32(reader.readUe());
    }
    return true;
}

bool readHrd(Hrd &hrd, BitReader &reader)
{
    const quint32 count = reader.readUe();
    // The coded count is one less than the number of schedules, hence the limit of MaxSchedules -
    // 1 here and the <= in the loop: a count of 0 still reads one schedule.
    if (exceeds(count, Hrd::MaxSchedules - 1))
        return false;
    hrd.cpb_cnt_minus1 = qint32(count);
    hrd.bit_rate_scale = qint32(reader.readBits(4));
    hrd.cpb_size_scale = qint32(reader.readBits(4));
    for (quint32 i = 0; i <= count; ++i) {
        hrd.bit_rate_value_minus1[i] = qint32(reader.readUe());
        hrd.cpb_size_value_minus1[i] = qint32(reader.readUe());
        hrd.cbr_flag[i] = qint32(reader.readBits(1));
    }
    hrd.initial_cpb_removal_delay_length_minus1 = qint32(reader.readBits(5));
    hrd.cpb_removal_delay_length_minus1 = qint32(reader.readBits(5));
    hrd.dpb_output_delay_length_minus1 = qint32(reader.readBits(5));
    hrd.time_offset_length = qint32(reader.readBits(5));
    return true;
}

bool readPps(ParserContext &context, BitReader &reader)
{
    const quint32 id = reader.readUe();
    if (exceeds(id, Pps::MaxId))
        return false;
    context.setCurrentPps(int(id));
    Pps &pps = context.currentPps();
    // Clears what an earlier PPS with this id left, since many fields below are read only under a
    // condition.
    pps = Pps();
    pps.pic_parameter_set_id = qint32(id);
    const quint32 spsId = reader.readUe();
    if (exceeds(spsId, Sps::MaxId))
        return false;
    pps.seq_parameter_set_id = qint32(spsId);
    pps.entropy_coding_mode_flag = qint32(reader.readBits(1));
    pps.bottom_field_pic_order_in_frame_present_flag = qint32(reader.readBits(1));
    const quint32 groups = reader.readUe();
    if (exceeds(groups, Pps::MaxSliceGroups - 1))
        return false;
    pps.num_slice_groups_minus1 = qint32(groups);
    if (groups > 0) {
        pps.slice_group_map_type = qint32(reader.readUe());
        // How the groups are described depends on the map type; type 1 follows a fixed pattern and
        // has no parameters, so it falls to the default.
        switch (pps.slice_group_map_type) {
        case 0:
            for (quint32 i = 0; i <= groups; ++i)
                pps.run_length_minus1[i] = qint32(reader.readUe());
            break;
        case 2:
            // One rectangle fewer than there are groups: the last group is whatever the rectangles
            // leave uncovered, so the loop stops before groups, unlike the run lengths above.
            for (quint32 i = 0; i < groups; ++i) {
                pps.top_left[i] = qint32(reader.readUe());
                pps.bottom_right[i] = qint32(reader.readUe());
            }
            break;
        case 3:
        case 4:
        case 5:
            pps.slice_group_change_direction_flag = qint32(reader.readBits(1));
            pps.slice_group_change_rate_minus1 = qint32(reader.readUe());
            break;
        case 6: {
            const quint32 units = reader.readUe();
            if (exceeds(units, Pps::MaxMapUnits - 1))
                return false;
            pps.pic_size_in_map_units_minus1 = qint32(units);
            // Each map unit names its group in just enough bits for the highest number: with
            // groups = 2 there are three groups and each id takes 2 bits.
            const int bits = ceilLog2(quint64(groups) + 1);
            for (quint32 i = 0; i <= units; ++i)
                pps.slice_group_id[i] = qint32(reader.readBits(bits));
            break;
        }
        default:
            break;
        }
    }
    pps.num_ref_idx_l0_default_active_minus1 = qint32(reader.readUe());
    pps.num_ref_idx_l1_default_active_minus1 = qint32(reader.readUe());
    pps.weighted_pred_flag = qint32(reader.readBits(1));
    pps.weighted_bipred_idc = qint32(reader.readBits(2));
    pps.pic_init_qp_minus26 = reader.readSe();
    pps.pic_init_qs_minus26 = reader.readSe();
    pps.chroma_qp_index_offset = reader.readSe();
    pps.deblocking_filter_control_present_flag = qint32(reader.readBits(1));
    pps.constrained_intra_pred_flag = qint32(reader.readBits(1));
    pps.redundant_pic_cnt_present_flag = qint32(reader.readBits(1));
    // The fields from here on were added for the High profiles and have no present flag. Only data
    // before the stop bit tells that they exist.
    if (reader.moreRbspData()) {
        pps.moreDataPresent = 1;
        pps.transform_8x8_mode_flag = qint32(reader.readBits(1));
        pps.pic_scaling_matrix_present_flag = qint32(reader.readBits(1));
        if (pps.pic_scaling_matrix_present_flag) {
            // The number of lists depends on the chroma format, which only the SPS knows; without
            // that SPS the format counts as not 4:4:4. With the 8x8 transform this gives 8 or 12
            // lists, without it 6.
            const Sps *sps = context.findSps(pps.seq_parameter_set_id);
            const int chroma444 = sps && sps->chroma_format_idc == 3;
            const int count = 6 + (chroma444 ? 6 : 2) * pps.transform_8x8_mode_flag;
            readScalingLists(reader, count, pps.pic_scaling);
        }
        pps.second_chroma_qp_index_offset = reader.readSe();
    } else {
        pps.moreDataPresent = 0;
    }
    reader.skipTrailingBits();
    return true;
}

// Collects the messages of this unit only. Each pass consumes at least the type and size bytes, so
// the loop comes to an end on any data.
bool readSei(ParserContext &context, BitReader &reader)
{
    context.seiMessages.clear();
    bool complete = true;
    do {
        SeiMessage message;
        // Both numbers may span several bytes: 255 followed by 5 means 260.
        message.payloadType = reader.readFfCoded();
        message.payloadSize = reader.readFfCoded();
        // A size past the unit's end is the size of what the unit holds.
        const qint64 available = reader.bytesLeft();
        // The declared size is limited before the payload is allocated. With 100 declared and 20
        // bytes left, the message keeps those 20 while payloadSize stays 100, and the function
        // returns false after storing it.
        const qint64 take = qMin<qint64>(message.payloadSize, available);
        if (take < message.payloadSize)
            complete = false;
        message.payload.resize(int(take));
        for (qint64 i = 0; i < take; ++i)
            message.payload[int(i)] = char(reader.readByte());
        context.seiMessages.append(message);
        if (!complete)
            break;
        if (!reader.isByteAligned()) {
            if (reader.readBits(1) == 0)
                std::fputs("WARNING: bit_equal_to_one is 0!!!!\n", stderr);
            while (!reader.isByteAligned()) {
                if (reader.readBits(1) == 1)
                    std::fputs("WARNING: bit_equal_to_zero is 1!!!!\n", stderr);
            }
        }
    } while (reader.moreRbspData());
    if (!complete)
        return false;
    reader.skipTrailingBits();
    return true;
}

bool readRefPicListReordering(ParserContext &context, BitReader &reader)
{
    SliceHeader &sh = context.sliceHeader;
    // Intra slices have no reference lists, so not even the flags are in the stream.
    if (sh.isI() || sh.isSI())
        return true;
    auto readList = [&](qint32 &flag) {
        flag = qint32(reader.readBits(1));
        if (!flag)
            return;
        // Only code 3 ends the list, and reading past the end gives 0, so without the atEnd test a
        // truncated unit would loop forever. The header has one field per kind of value: each
        // command overwrites the one before, and the second list those of the first.
        while (!reader.atEnd()) {
            sh.reordering_of_pic_nums_idc = qint32(reader.readUe());
            if (sh.reordering_of_pic_nums_idc == 0 || sh.reordering_of_pic_nums_idc == 1)
                sh.abs_diff_pic_num_minus1 = qint32(reader.readUe());
            else if (sh.reordering_of_pic_nums_idc == 2)
                sh.reordering_long_term_pic_num = qint32(reader.readUe());
            else if (sh.reordering_of_pic_nums_idc == 3)
                break;
        }
    };
    readList(sh.ref_pic_list_reordering_flag_l0);
    if (sh.isB())
        readList(sh.ref_pic_list_reordering_flag_l1);
    return true;
}

// Relies on readSliceHeader having selected the SPS and having checked both num_ref_idx values
// against MaxRefEntries, because they bound the indexes into the weight arrays here.
bool readPredWeightTable(ParserContext &context, BitReader &reader)
{
    SliceHeader &sh = context.sliceHeader;
    const int chroma = context.currentSps().chroma_format_idc;
    sh.luma_log2_weight_denom = qint32(reader.readUe());
    // Chroma format 0 is monochrome; its streams carry neither the chroma denominator nor the
    // chroma weights.
    if (chroma != 0)
        sh.chroma_log2_weight_denom = qint32(reader.readUe());
    const int lists = sh.isB() ? 2 : 1;
    for (int l = 0; l < lists; ++l) {
        SliceHeader::WeightList &w = sh.weights[l];
        const qint32 last = l == 0 ? sh.num_ref_idx_l0_active_minus1 : sh.num_ref_idx_l1_active_minus1;
        for (qint32 i = 0; i <= last; ++i) {
            w.luma_weight_flag[i] = qint32(reader.readBits(1));
            if (w.luma_weight_flag[i]) {
                w.luma_weight[i] = reader.readSe();
                w.luma_offset[i] = reader.readSe();
            }
            if (chroma != 0) {
                w.chroma_weight_flag[i] = qint32(reader.readBits(1));
                if (w.chroma_weight_flag[i]) {
                    // Two chroma components share one flag, Cb first and then Cr.
                    for (int j = 0; j < 2; ++j) {
                        w.chroma_weight[i][j] = reader.readSe();
                        w.chroma_offset[i][j] = reader.readSe();
                    }
                }
            }
        }
    }
    return true;
}

bool readDecRefPicMarking(ParserContext &context, BitReader &reader)
{
    SliceHeader &sh = context.sliceHeader;
    // An IDR picture discards all earlier references, so two flags replace the list of commands.
    if (context.nal_unit_type == 5) {
        sh.no_output_of_prior_pics_flag = qint32(reader.readBits(1));
        sh.long_term_reference_flag = qint32(reader.readBits(1));
        return true;
    }
    sh.adaptive_ref_pic_marking_mode_flag = qint32(reader.readBits(1));
    if (!sh.adaptive_ref_pic_marking_mode_flag)
        return true;
    while (!reader.atEnd()) {
        const qint32 op = qint32(reader.readUe());
        sh.memory_management_control_operation = op;
        if (op == 0)
            break;
        // The operands depend on the command, and their order matters for 3, the one that has two:
        // the picture number difference comes first, the long-term index second. Command 5 has
        // none.
        if (op == 1 || op == 3)
            sh.difference_of_pic_nums_minus1 = qint32(reader.readUe());
        if (op == 2)
            sh.long_term_pic_num = qint32(reader.readUe());
        if (op == 3 || op == 6)
            sh.long_term_frame_idx = qint32(reader.readUe());
        if (op == 4)
            sh.max_long_term_frame_idx_plus1 = qint32(reader.readUe());
    }
    return true;
}

// Every field's presence or width can hang on earlier ones and on the selected PPS and SPS, so the
// order of reads has to stay as it is. A false return leaves the fields read so far in
// context.sliceHeader.
bool readSliceHeader(ParserContext &context, BitReader &reader)
{
    SliceHeader &sh = context.sliceHeader;
    sh = SliceHeader();
    sh.first_mb_in_slice = qint32(reader.readUe());
    sh.slice_type = qint32(reader.readUe());
    const quint32 ppsId = reader.readUe();
    if (exceeds(ppsId, Pps::MaxId))
        return false;
    sh.pic_parameter_set_id = qint32(ppsId);
    context.setCurrentPps(int(ppsId));
    const Pps &pps = context.currentPps();
    // The bound keeps the slot index within 0 to Sps::MaxId whatever the PPS slot holds.
    context.setCurrentSps(qBound(0, pps.seq_parameter_set_id, Sps::MaxId));
    const Sps &sps = context.currentSps();

    // The SPS stores the width less 4, so a stored 4 means 8 bits. The sum is made in 64 bits so
    // that a huge stored value cannot overflow before bitsFor clamps it.
    sh.frame_num = qint32(reader.readBits(bitsFor(qint64(sps.log2_max_frame_num_minus4) + 4)));
    if (!sps.frame_mbs_only_flag) {
        sh.field_pic_flag = qint32(reader.readBits(1));
        if (sh.field_pic_flag)
            sh.bottom_field_flag = qint32(reader.readBits(1));
    }
    if (context.nal_unit_type == 5)
        sh.idr_pic_id = qint32(reader.readUe());
    if (sps.pic_order_cnt_type == 0) {
        sh.pic_order_cnt_lsb = qint32(reader.readBits(bitsFor(qint64(sps.log2_max_pic_order_cnt_lsb_minus4) + 4)));
        // Only a frame codes a distance to its bottom field; a field picture carries its own order
        // count.
        if (pps.bottom_field_pic_order_in_frame_present_flag && !sh.field_pic_flag)
            sh.delta_pic_order_cnt_bottom = reader.readSe();
    } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        sh.delta_pic_order_cnt[0] = reader.readSe();
        if (pps.bottom_field_pic_order_in_frame_present_flag && !sh.field_pic_flag)
            sh.delta_pic_order_cnt[1] = reader.readSe();
    }
    if (pps.redundant_pic_cnt_present_flag)
        sh.redundant_pic_cnt = qint32(reader.readUe());
    if (sh.isB())
        sh.direct_spatial_mv_pred_flag = qint32(reader.readBits(1));
    if (sh.isP() || sh.isSP() || sh.isB()) {
        sh.num_ref_idx_active_override_flag = qint32(reader.readBits(1));
        if (sh.num_ref_idx_active_override_flag) {
            const quint32 l0 = reader.readUe();
            if (exceeds(l0, SliceHeader::MaxRefEntries - 1))
                return false;
            sh.num_ref_idx_l0_active_minus1 = qint32(l0);
            if (sh.isB()) {
                const quint32 l1 = reader.readUe();
                if (exceeds(l1, SliceHeader::MaxRefEntries - 1))
                    return false;
                sh.num_ref_idx_l1_active_minus1 = qint32(l1);
            }
        } else {
            sh.num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
            sh.num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
            // readPps stores these defaults without a range check, so they are checked here,
            // before readPredWeightTable uses them as loop bounds. The cast turns a negative value
            // into a large one, which fails too.
            if (exceeds(quint32(sh.num_ref_idx_l0_active_minus1), SliceHeader::MaxRefEntries - 1)
                || exceeds(quint32(sh.num_ref_idx_l1_active_minus1), SliceHeader::MaxRefEntries - 1))
                return false;
        }
    }
    readRefPicListReordering(context, reader);
    // Explicit weights only: for B slices weighted_bipred_idc 2 means weights derived from picture
    // distances, and no table is sent.
    if ((pps.weighted_pred_flag && (sh.isP() || sh.isSP())) || (pps.weighted_bipred_idc == 1 && sh.isB()))
        readPredWeightTable(context, reader);
    // A nal_ref_idc of 0 means the picture is never used as a reference, so there is nothing to
    // mark.
    if (context.nal_ref_idc != 0)
        readDecRefPicMarking(context, reader);
    if (pps.entropy_coding_mode_flag && !sh.isI() && !sh.isSI())
        sh.cabac_init_idc = qint32(reader.readUe());
    sh.slice_qp_delta = reader.readSe();
    if (sh.isSP() || sh.isSI()) {
        if (sh.isSP())
            sh.sp_for_switch_flag = qint32(reader.readBits(1));
        sh.slice_qs_delta = reader.readSe();
    }
    if (pps.deblocking_filter_control_present_flag) {
        sh.disable_deblocking_filter_idc = qint32(reader.readUe());
        // 1 turns the deblocking filter off for the slice, and the offsets are then left out of
        // the stream.
        if (sh.disable_deblocking_filter_idc != 1) {
            sh.slice_alpha_c0_offset_div2 = reader.readSe();
            sh.slice_beta_offset_div2 = reader.readSe();
        }
    }
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5) {
        const quint64 units = quint64(quint32(pps.pic_size_in_map_units_minus1)) + 1;
        const quint64 rate = quint64(quint32(pps.slice_group_change_rate_minus1)) + 1;
        sh.slice_group_change_cycle = qint32(reader.readBits(ceilLog2(units / rate + 1)));
    }
    return true;
}

// Undoes the escaping that keeps start codes out of a unit's content: 00 00 03 01 becomes 00 00
// 01. Null or empty input gives an empty array.
QByteArray unescapeRbsp(const uchar *data, qint64 size)
{
    QByteArray out;
    if (!data || size <= 0)
        return out;
    out.reserve(int(qMin<qint64>(size, 1 << 30)));
    int zeros = 0;
    for (qint64 i = 0; i < size; ++i) {
        const uchar b = data[i];
        if (zeros >= 2 && b == 3) {
            // The count starts again after a dropped byte, so 00 00 03 00 00 03 loses both threes
            // and gives four zeros.
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.append(char(b));
    }
    return out;
}

// Drops a parameter set that equals the last one of its kind byte for byte, as long as no slice
// and no change in a set it rests on came between. An empty result means that nothing was dropped
// or the input was null or too short, so the caller goes on with its own data.
QByteArray withoutRepeatedParameterSets(const uchar *data, int size, bool hevc)
{
    QByteArray out;
    if (!data || size < 4)
        return out;
    // The next start code (00 00 01) at or after `from`, or `size`.
    const auto startAt = [data, size](int from) {
        for (int i = from; i + 2 < size; ++i) {
            // A byte above 1 cannot belong to a start code, so together with the loop's ++i the
            // scan moves three bytes on.
            if (data[i + 2] > 1) {
                i += 2; // no start code begins at i, i + 1 or i + 2
                continue;
            }
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
                return i;
        }
        return size;
    };
    // The last parameter set kept of each kind, in the order they rest on
    // one another (a picture set is read against its sequence set).
    constexpr int Kinds = 3;
    // These point into data and copy nothing. Only the latest set of a kind is remembered,
    // whatever its id, so two sets of one kind that alternate are both kept.
    const uchar *last[Kinds] = {};
    int lastSize[Kinds] = {};
    int copied = 0;
    bool dropped = false;
    for (int start = startAt(0); start < size;) {
        const int header = start + 3;
        const int next = startAt(header);
        int end = next;
        // Trailing zeros are padding or the first byte of a four-byte start code. Without trimming
        // them, equal sets followed by different start codes would differ in length.
        while (end > header && data[end - 1] == 0)
            --end;
        // The type sits in different bits: in H.264 0x67 gives 7, an SPS; in HEVC 0x42 gives 33,
        // also an SPS. A start code at the very end has no header byte and gets -1.
        const int type = header < size ? (hevc ? (data[header] >> 1) & 0x3f : data[header] & 0x1f) : -1;
        const bool slice = hevc ? (type >= 0 && type < 32) : (type >= 1 && type <= 5);
        const int kind = hevc ? (type >= 32 && type <= 34 ? type - 32 : -1) : (type == 7 || type == 8 ? type - 7 : -1);
        if (slice) {
            // After a slice everything is forgotten, so the sets repeated before a later picture
            // stay in, where decoding may start.
            std::fill(std::begin(last), std::end(last), nullptr);
        } else if (kind >= 0) {
            const int length = end - header;
            if (last[kind] && lastSize[kind] == length && std::memcmp(last[kind], data + header, size_t(length)) == 0) {
                // Writes out the run up to the repeat and skips to the next start code. A zero in
                // front of the dropped start code has been copied and now precedes the next one,
                // so a four-byte start code keeps its length.
                out.append(reinterpret_cast<const char *>(data + copied), start - copied);
                copied = next;
                dropped = true;
            } else {
                last[kind] = data + header;
                lastSize[kind] = length;
                // A new set makes the kinds that rest on it count as unseen: with SPS A, PPS, SPS
                // B and the same PPS again, the second PPS is kept because it now refers to other
                // content.
                std::fill(std::begin(last) + kind + 1, std::end(last), nullptr);
            }
        }
        start = next;
    }
    if (!dropped)
        return QByteArray();
    out.append(reinterpret_cast<const char *>(data + copied), size - copied);
    return out;
}

} // namespace H264
