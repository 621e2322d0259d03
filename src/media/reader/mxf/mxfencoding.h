#pragma once

#include "media/encoding.h"
#include "media/framerate.h"
#include "media/reader/mxf/key.h"

#include <QList>

#include <optional>

namespace Mxf {
class DetailsReader;
}

namespace Media {

//! Finds the video encoding of an MXF clip from its picture descriptor: the
//! essence coding label, the Avid resolution id, the stored size, the frame
//! layout, the component depth and the file's fixed edit-unit size, looked
//! up in the table of the clip's nominal rate (24, 25, 30, 50 or 60).
class MxfEncoding
{
public:
    enum Match { Dominance = 1, SampleSize = 2 };

    //! One row of a rate's table.
    struct Entry
    {
        Mxf::Key label;
        Encoding encoding;
        //! 0 = any.
        qint32 avidResolutionId = 0;
        std::optional<int> bitDepth;
        bool matchDominance = false;
        bool matchFrameSampleSize = false;
    };

    //! What the match reads of a picture descriptor.
    struct Picture
    {
        Mxf::Key label;
        qint32 avidResolutionId = 0;
        qint64 storedWidth = 0;
        qint64 storedHeight = 0;
        std::optional<int> frameLayout;
        std::optional<int> componentDepth;
    };

    MxfEncoding(const Picture &picture, const FrameRate &rate, std::optional<int> fixedFrameSize);
    MxfEncoding(const Mxf::DetailsReader &details, const FrameRate &rate, std::optional<int> fixedFrameSize);

    //! The null encoding when nothing fits (with a warning).
    Encoding encoding() const { return m_encoding; }

    static Picture pictureOf(const Mxf::DetailsReader &details);
    //! The rows of a nominal rate; empty for a rate without a table.
    static const QList<Entry> &table(int nominalRate);

private:
    struct SearchKey
    {
        Mxf::Key label;
        qint32 avidResolutionId = 0;
        FrameSize frameSize;
        bool progressive = true;
        std::optional<int> frameSampleSize;
        std::optional<int> bitDepth;
    };

    static bool fits(const Entry &row, const SearchKey &key);
    static Encoding search(const QList<Entry> &rows, const SearchKey &key, bool withSize);
    void match(const Picture &picture);

    FrameRate m_rate;
    int m_frameLayout = 0;
    FrameSize m_frameSize;
    Encoding m_encoding;
    std::optional<int> m_fixedFrameSize;
};

} // namespace Media
