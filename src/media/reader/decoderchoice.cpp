/*
 * Picks a video decoder from the family number of the container's encoding. A table turns the
 * family into a rule; create() then builds a built-in decoder, calls a maker from the
 * mutex-guarded table, or warns and returns null. registerMaker() consults the same rules, so
 * built-in families can't be replaced. Image sequences get special care, because their decoder
 * takes its geometry from the container where that is known.
 */
#include "media/reader/decoderchoice.h"

#include "media/reader/aviduncompresseddecoder.h"
#include "media/reader/container.h"
#include "media/reader/imageseqcontainer.h"
#include "media/reader/imageseqdecoder.h"
#include "media/reader/jfifdecoder.h"
#include "media/reader/quicktimeuncompresseddecoder.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

enum class Rule { Registered, Jfif, AvidUncompressed, QuicktimeUncompressed, CineForm, ImageSeq, None };

struct FamilyRule
{
    // The arrays behind these lists live as long as the constant table they initialise, so the
    // rows can be read at any time.
    std::initializer_list<Encoding::Family> families;
    Rule rule;
};

// No family appears in two rows, so row order doesn't affect the result. A family added twice
// would take the rule of its first row.
const FamilyRule familyRules[] = {
    {{47}, Rule::Registered},
    {{15, 16}, Rule::Registered},
    {{19}, Rule::Registered},
    {{11, 13, 14}, Rule::Registered},
    {{10}, Rule::Registered},
    {{12, 30, 45}, Rule::Registered},
    {{17, 18, 20, 21, 22, 25, 26, 42, 50}, Rule::Registered},
    {{24}, Rule::Registered},
    {{9}, Rule::Jfif},
    {{39}, Rule::Registered},
    {{2, 3}, Rule::AvidUncompressed},
    {{5, 6}, Rule::QuicktimeUncompressed},
    {{27}, Rule::CineForm},
    {{28}, Rule::Registered},
    {{46}, Rule::Registered},
    {{31, 32, 33, 34, 35, 36, 37, 38, 40, 41}, Rule::ImageSeq},
};

Rule choose(Encoding::Family family)
{
    for (const FamilyRule &row : familyRules) {
        for (Encoding::Family f : row.families) {
            if (f == family)
                return row.rule;
        }
    }
    return Rule::None;
}

struct Makers
{
    QMutex mutex;
    QHash<Encoding::Family, DecoderChoice::Maker> byFamily;
};

Makers &makers()
{
    static Makers instance;
    return instance;
}

// Hands out a copy made under the lock, so create() can run the maker with the mutex released. An
// unregistered family yields an empty function.
DecoderChoice::Maker makerFor(Encoding::Family family)
{
    Makers &m = makers();
    QMutexLocker lock(&m.mutex);
    return m.byFamily.value(family);
}

constexpr Encoding::Family Jpeg2000Family = 39;

// Takes the encoding by value because the geometry is changed for this decoder alone.
std::unique_ptr<VideoDecoder> imageSeqDecoder(Container &container, Encoding encoding)
{
    // The cast gives null for other kinds of container; their still encodings then go to the
    // decoder with the geometry unchanged.
    if (auto *images = dynamic_cast<ImageSeqContainer *>(&container)) {
        const FrameSize size = images->frameSize();
        if (!size.isNull())
            encoding.setGeometry(FrameGeometry(size), true);
    }
    return std::make_unique<ImageSeqDecoder>(encoding);
}

} // namespace

void DecoderChoice::registerMaker(Encoding::Family family, const Maker &maker)
{
    if (!takesMaker(family)) {
        qWarning() << "Media::DecoderChoice::registerMaker: family" << family << "has a built-in decoder";
        return;
    }
    Makers &m = makers();
    QMutexLocker lock(&m.mutex);
    if (maker)
        m.byFamily.insert(family, maker);
    else
        m.byFamily.remove(family);
}

bool DecoderChoice::hasMaker(Encoding::Family family)
{
    return bool(makerFor(family));
}

// Family 39 counts as registered here, even though create() bypasses its maker when the container
// is an image sequence. That is why the test in create() has to come before the switch: choose()
// sees the family alone and can't tell the two cases apart.
bool DecoderChoice::takesMaker(Encoding::Family family)
{
    return choose(family) == Rule::Registered;
}

std::unique_ptr<VideoDecoder> DecoderChoice::create(Container &container)
{
    const Encoding encoding = container.encoding();
    const QString family = Encoding::familyName(encoding.family());
    // The stills of an image sequence arrive decoded, whatever their codec.
    if (encoding.family() == Jpeg2000Family && dynamic_cast<ImageSeqContainer *>(&container))
        return imageSeqDecoder(container, encoding);
    switch (choose(encoding.family())) {
    case Rule::Registered: {
        // The family is known to the rules at this point, so an empty maker means that nothing has
        // been registered for it, or that its maker was removed.
        const Maker maker = makerFor(encoding.family());
        if (maker)
            return maker(container, encoding);
        qWarning().noquote() << "Media::GeneralReader:" << family << "decoding not supported yet";
        return nullptr;
    }
    case Rule::CineForm:
        qWarning() << "Media::GeneralReader: no cinefrom decode, can't handle CFHD";
        return nullptr;
    case Rule::Jfif:
        return std::make_unique<JfifDecoder>(encoding);
    case Rule::AvidUncompressed:
        return std::make_unique<AvidUncompressedDecoder>(encoding);
    case Rule::QuicktimeUncompressed:
        return std::make_unique<QuicktimeUncompressedDecoder>(encoding);
    case Rule::ImageSeq:
        return imageSeqDecoder(container, encoding);
    case Rule::None:
        break;
    }
    qWarning().noquote() << "Media::GeneralReader: can't handle encoding type" << family;
    return nullptr;
}

} // namespace Media
