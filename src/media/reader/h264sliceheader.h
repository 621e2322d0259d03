/*
 * Plain storage for one slice header, zeroed on construction, plus tests that sort slice_type into
 * the five slice kinds. The weight tables have fixed room for MaxRefEntries references in each of
 * two lists.
 */
#pragma once

#include <QtGlobal>

namespace H264 {

//! A slice header (syntax element names of ITU-T H.264). The reordering and
//! marking values hold the last operation read.
struct SliceHeader
{
    static constexpr int MaxRefEntries = 64;

    qint32 first_mb_in_slice = 0;
    qint32 slice_type = 0;
    qint32 pic_parameter_set_id = 0;
    qint32 frame_num = 0;
    qint32 field_pic_flag = 0;
    // Has a meaning only when field_pic_flag is 1; a frame slice leaves it 0.
    qint32 bottom_field_flag = 0;
    qint32 idr_pic_id = 0;
    qint32 pic_order_cnt_lsb = 0;
    qint32 delta_pic_order_cnt_bottom = 0;
    qint32 delta_pic_order_cnt[2] = {};
    qint32 redundant_pic_cnt = 0;
    qint32 direct_spatial_mv_pred_flag = 0;
    qint32 num_ref_idx_active_override_flag = 0;
    // One less than the number of active references, so 0 means one reference.
    qint32 num_ref_idx_l0_active_minus1 = 0;
    qint32 num_ref_idx_l1_active_minus1 = 0;
    qint32 cabac_init_idc = 0;
    qint32 slice_qp_delta = 0;
    qint32 sp_for_switch_flag = 0;
    qint32 slice_qs_delta = 0;
    qint32 disable_deblocking_filter_idc = 0;
    qint32 slice_alpha_c0_offset_div2 = 0;
    qint32 slice_beta_offset_div2 = 0;
    qint32 slice_group_change_cycle = 0;

    // Entry i of each array belongs to the same reference index. The second dimension of the
    // chroma arrays separates Cb from Cr.
    struct WeightList
    {
        qint32 luma_weight_flag[MaxRefEntries] = {};
        qint32 luma_weight[MaxRefEntries] = {};
        qint32 luma_offset[MaxRefEntries] = {};
        qint32 chroma_weight_flag[MaxRefEntries] = {};
        qint32 chroma_weight[MaxRefEntries][2] = {};
        qint32 chroma_offset[MaxRefEntries][2] = {};
    };
    // The denominators are powers of two: with 5 here, a luma weight of 32 means a factor of 1.
    qint32 luma_log2_weight_denom = 0;
    qint32 chroma_log2_weight_denom = 0;
    WeightList weights[2];

    qint32 ref_pic_list_reordering_flag_l0 = 0;
    qint32 ref_pic_list_reordering_flag_l1 = 0;
    qint32 reordering_of_pic_nums_idc = 0;
    qint32 abs_diff_pic_num_minus1 = 0;
    qint32 reordering_long_term_pic_num = 0;

    qint32 no_output_of_prior_pics_flag = 0;
    qint32 long_term_reference_flag = 0;
    qint32 adaptive_ref_pic_marking_mode_flag = 0;
    qint32 memory_management_control_operation = 0;
    qint32 difference_of_pic_nums_minus1 = 0;
    qint32 long_term_pic_num = 0;
    qint32 long_term_frame_idx = 0;
    qint32 max_long_term_frame_idx_plus1 = 0;

    bool isP() const { return slice_type % 5 == 0; }
    bool isB() const { return slice_type % 5 == 1; }
    bool isI() const { return slice_type % 5 == 2; }
    bool isSP() const { return slice_type % 5 == 3; }
    bool isSI() const { return slice_type % 5 == 4; }
};

} // namespace H264
