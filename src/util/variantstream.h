#pragma once

#include <QDataStream>
#include <QVariant>

namespace Util {

//! Reads one QVariant in Qt's stream form from bytes a peer sent, checking every
//! element count before anything is allocated. Qt's own reader reserves room for
//! whatever count a list announces, so a few bytes could ask for gigabytes; here a
//! count that the remaining bytes cannot hold, nesting deeper than a sane reply and
//! value types that are not plain data (pictures, polygons and the like) set the
//! stream to ReadCorruptData with a warning, and the value is left invalid.
//! Values of the program's own registered types are read by their own operators.
//! Lists, maps and texts hold no more than maxVariantElements elements in all.
//! Streams from Qt 4.0 on are read as Qt reads them (QSettings keeps its values at
//! Qt 4.0's version), so that a value read here streams back to the same bytes.
QDataStream &readVariant(QDataStream &stream, QVariant &value);

constexpr int maxVariantElements = 1 << 20;

//! One level of nesting of the readers of a peer's stream values, counted on the
//! reading thread across every reader that takes one: variants, the registered
//! types read inside them (whose own readers may read variants again) and the
//! trees streamed in them. A reader holds one while it reads a level and
//! refuses the value, with a warning, when tooDeep().
class StreamNesting
{
public:
    //! Replies and settings are small documents: anything nested deeper is
    //! broken or hostile, and the recursion must not exhaust the stack.
    static constexpr int maxDepth = 64;

    StreamNesting();
    ~StreamNesting();
    StreamNesting(const StreamNesting &) = delete;
    StreamNesting &operator=(const StreamNesting &) = delete;
    bool tooDeep() const;
};

} // namespace Util
