/*
 * Works out which rectangle of a source picture is read and which rectangle of a destination
 * picture is written when one is converted into the other. The constructor describes both pictures
 * as frame formats, asks PictureConverter for margins on each side and moves the display
 * rectangles to them; isInside then checks the result against the frame sizes.
 */
#include "media/conversionplacement.h"

#include "media/picture.h"
#include "media/pictureconverter.h"

namespace Media {

ConversionPlacement::ConversionPlacement(const Picture &src, const Picture &dst)
{
    auto formatOf = [&](const Picture &p) {
        FrameFormat f(FieldDominance(p.dominance()), p.physicalDominance(), FrameRate(), p.frameSize().width(),
                      p.frameSize().height(), AspectRatio(), dst.packing());
        const FrameGeometry &g = p.geometry();
        f.setDisplayRect(QRect(g.left(), g.top(), g.right() - g.left(), g.bottom() - g.top()));
        return f;
    };
    source = formatOf(src);
    destination = formatOf(dst);
    PictureConverter::Margins sm, dm;
    PictureConverter::verticalMargins(src.frameSize(), source.displayRect(), dst.frameSize(),
                                      destination.displayRect(), sm, dm);
    PictureConverter::horizontalMargins(src.frameSize(), source.displayRect(), dst.frameSize(),
                                        destination.displayRect(), sm, dm);
    const bool fieldShift =
        source.isInterlaced() && destination.isInterlaced() && source.dominance() != destination.dominance();
    if (fieldShift)
        dm.top += 1;
    if (sm.top != 0 || sm.left != 0 || fieldShift) {
        QRect r = source.displayRect();
        r.moveTo(sm.left, sm.top);
        if (fieldShift)
            r.setHeight(r.height() - 1);
        source.setDisplayRect(r);
    }
    if (dm.top != 0 || dm.left != 0) {
        QRect r = destination.displayRect();
        r.moveTo(dm.left, dm.top);
        destination.setDisplayRect(r);
    }
}

bool ConversionPlacement::isInside() const
{
    auto inside = [](const FrameFormat &f) {
        const QRect r = f.displayRect();
        // QRect::right() is left + width - 1, so a full 1920-wide area ends at 1919 and passes.
        return !r.isEmpty() && r.left() >= 0 && r.top() >= 0 && r.right() < f.width() && r.bottom() < f.height();
    };
    return inside(source) && inside(destination);
}

} // namespace Media
