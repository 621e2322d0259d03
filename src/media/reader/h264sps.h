#pragma once

#include <QtGlobal>

namespace H264 {

// Field names are the syntax elements of ITU-T H.264; each holds the value
// read (flags 0 or 1). Arrays have the capacities the readers check against.

//! The scaling matrices of an SPS or PPS: the list-present flags of lists 0
//! to 7, the six 4x4 and two 8x8 lists and their use-default flags.
struct ScalingMatrix
{
    qint32 present[8] = {};
    qint32 ScalingList4x4[6][16] = {};
    qint32 UseDefaultScalingMatrix4x4Flag[6] = {};
    qint32 ScalingList8x8[2][64] = {};
    qint32 UseDefaultScalingMatrix8x8Flag[2] = {};
};

struct Hrd
{
    static constexpr int MaxSchedules = 32;

    qint32 cpb_cnt_minus1 = 0;
    qint32 bit_rate_scale = 0;
    qint32 cpb_size_scale = 0;
    qint32 bit_rate_value_minus1[MaxSchedules] = {};
    qint32 cpb_size_value_minus1[MaxSchedules] = {};
    qint32 cbr_flag[MaxSchedules] = {};
    qint32 initial_cpb_removal_delay_length_minus1 = 0;
    qint32 cpb_removal_delay_length_minus1 = 0;
    qint32 dpb_output_delay_length_minus1 = 0;
    qint32 time_offset_length = 0;
};

struct Vui
{
    qint32 aspect_ratio_info_present_flag = 0;
    qint32 aspect_ratio_idc = 0;
    qint32 sar_width = 0;
    qint32 sar_height = 0;
    qint32 overscan_info_present_flag = 0;
    qint32 overscan_appropriate_flag = 0;
    qint32 video_signal_type_present_flag = 0;
    qint32 video_format = 0;
    qint32 video_full_range_flag = 0;
    qint32 colour_description_present_flag = 0;
    qint32 colour_primaries = 0;
    qint32 transfer_characteristics = 0;
    qint32 matrix_coefficients = 0;
    qint32 chroma_loc_info_present_flag = 0;
    qint32 chroma_sample_loc_type_top_field = 0;
    qint32 chroma_sample_loc_type_bottom_field = 0;
    qint32 timing_info_present_flag = 0;
    //! 32-bit codes kept bit for bit.
    qint32 num_units_in_tick = 0;
    qint32 time_scale = 0;
    qint32 fixed_frame_rate_flag = 0;
    qint32 nal_hrd_parameters_present_flag = 0;
    qint32 vcl_hrd_parameters_present_flag = 0;
    qint32 low_delay_hrd_flag = 0;
    qint32 pic_struct_present_flag = 0;
    qint32 bitstream_restriction_flag = 0;
    qint32 motion_vectors_over_pic_boundaries_flag = 0;
    qint32 max_bytes_per_pic_denom = 0;
    qint32 max_bits_per_mb_denom = 0;
    qint32 log2_max_mv_length_horizontal = 0;
    qint32 log2_max_mv_length_vertical = 0;
    qint32 max_num_reorder_frames = 0;
    qint32 max_dec_frame_buffering = 0;
};

//! A sequence parameter set. One HRD block: when both NAL and VCL HRD
//! parameters are present, the VCL ones (read second) are kept.
struct Sps
{
    static constexpr int MaxId = 31;
    static constexpr int MaxRefFramesInPocCycle = 256;

    qint32 profile_idc = 0;
    qint32 constraint_set0_flag = 0;
    qint32 constraint_set1_flag = 0;
    qint32 constraint_set2_flag = 0;
    qint32 constraint_set3_flag = 0;
    qint32 constraint_set4_flag = 0;
    qint32 constraint_set5_flag = 0;
    qint32 reserved_zero_2bits = 0;
    qint32 level_idc = 0;
    qint32 seq_parameter_set_id = 0;
    qint32 chroma_format_idc = 1;
    qint32 separate_colour_plane_flag = 0;
    qint32 bit_depth_luma_minus8 = 0;
    qint32 bit_depth_chroma_minus8 = 0;
    qint32 qpprime_y_zero_transform_bypass_flag = 0;
    qint32 seq_scaling_matrix_present_flag = 0;
    //! seq_scaling_list_present_flag and the lists.
    ScalingMatrix seq_scaling;
    qint32 log2_max_frame_num_minus4 = 0;
    qint32 pic_order_cnt_type = 0;
    qint32 log2_max_pic_order_cnt_lsb_minus4 = 0;
    qint32 delta_pic_order_always_zero_flag = 0;
    qint32 offset_for_non_ref_pic = 0;
    qint32 offset_for_top_to_bottom_field = 0;
    qint32 num_ref_frames_in_pic_order_cnt_cycle = 0;
    qint32 offset_for_ref_frame[MaxRefFramesInPocCycle] = {};
    qint32 max_num_ref_frames = 0;
    qint32 gaps_in_frame_num_value_allowed_flag = 0;
    qint32 pic_width_in_mbs_minus1 = 0;
    qint32 pic_height_in_map_units_minus1 = 0;
    qint32 frame_mbs_only_flag = 0;
    qint32 mb_adaptive_frame_field_flag = 0;
    qint32 direct_8x8_inference_flag = 0;
    qint32 frame_cropping_flag = 0;
    qint32 frame_crop_left_offset = 0;
    qint32 frame_crop_right_offset = 0;
    qint32 frame_crop_top_offset = 0;
    qint32 frame_crop_bottom_offset = 0;
    qint32 vui_parameters_present_flag = 0;
    Vui vui;
    Hrd hrd;
};

} // namespace H264
