#pragma once

#include <QtGlobal>

namespace Mxf {

//! The SMPTE 377M frame layout of a picture descriptor.
class FrameLayout
{
public:
    enum Value { FullFrame = 0, SeparateFields = 1, SingleField = 2, MixedFields = 3, SegmentedFrame = 4 };

    FrameLayout() = default;
    //! Values above 4 are taken as a full frame, with a warning.
    explicit FrameLayout(qint64 value);

    static FrameLayout fullFrame() { return FrameLayout(FullFrame); }
    static FrameLayout separateFields() { return FrameLayout(SeparateFields); }
    static FrameLayout singleField() { return FrameLayout(SingleField); }
    static FrameLayout segmentedFrame() { return FrameLayout(SegmentedFrame); }

    int value() const { return m_value; }
    //! A full frame or a single field: one picture per edit unit.
    bool isProgressive() const { return m_value == FullFrame || m_value == SingleField; }
    bool operator==(const FrameLayout &other) const { return m_value == other.m_value; }

private:
    qint32 m_value = FullFrame;
};

} // namespace Mxf
