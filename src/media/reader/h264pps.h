/*
 * Plain storage for one picture parameter set, zeroed on construction, with fixed capacities for
 * its arrays.
 */
#pragma once

#include "media/reader/h264sps.h"

namespace H264 {

//! A picture parameter set (syntax element names of ITU-T H.264).
struct Pps
{
    // The highest id, not a count: a table by id needs MaxId + 1 entries.
    static constexpr int MaxId = 255;
    static constexpr int MaxSliceGroups = 8;
    static constexpr int MaxMapUnits = 256;

    qint32 pic_parameter_set_id = 0;
    qint32 seq_parameter_set_id = 0;
    qint32 entropy_coding_mode_flag = 0;
    qint32 bottom_field_pic_order_in_frame_present_flag = 0;
    // One less than the count, so 7 is the highest value the arrays of MaxSliceGroups entries can
    // serve.
    qint32 num_slice_groups_minus1 = 0;
    qint32 slice_group_map_type = 0;
    qint32 run_length_minus1[MaxSliceGroups] = {};
    qint32 top_left[MaxSliceGroups] = {};
    qint32 bottom_right[MaxSliceGroups] = {};
    qint32 slice_group_change_direction_flag = 0;
    qint32 slice_group_change_rate_minus1 = 0;
    qint32 pic_size_in_map_units_minus1 = 0;
    qint32 slice_group_id[MaxMapUnits] = {};
    qint32 num_ref_idx_l0_default_active_minus1 = 0;
    qint32 num_ref_idx_l1_default_active_minus1 = 0;
    qint32 weighted_pred_flag = 0;
    qint32 weighted_bipred_idc = 0;
    // Signed distance from 26: -3 stands for an initial QP of 23.
    qint32 pic_init_qp_minus26 = 0;
    qint32 pic_init_qs_minus26 = 0;
    qint32 chroma_qp_index_offset = 0;
    qint32 deblocking_filter_control_present_flag = 0;
    qint32 constrained_intra_pred_flag = 0;
    qint32 redundant_pic_cnt_present_flag = 0;
    //! 1 when the optional tail (transform_8x8_mode_flag on) was read.
    qint32 moreDataPresent = 0;
    qint32 transform_8x8_mode_flag = 0;
    qint32 pic_scaling_matrix_present_flag = 0;
    //! pic_scaling_list_present_flag and the lists.
    ScalingMatrix pic_scaling;
    // Part of the optional tail. H.264 uses chroma_qp_index_offset for both chroma components when
    // the tail is absent.
    qint32 second_chroma_qp_index_offset = 0;
};

} // namespace H264
