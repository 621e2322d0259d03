/*
 * Maps a clip's file type to a rule, and the rule to a container. Built-in rules construct their
 * container directly; the registered rule looks up a maker in a process-wide, mutex-guarded table
 * filled by registerMaker(). Registration and creation share choose(), so a maker can be stored
 * just for the types that creation would look up.
 */
#include "media/reader/containerchoice.h"

#include "media/reader/aiffcontainer.h"
#include "media/reader/imageseqcontainer.h"
#include "media/reader/rawcontainer.h"
#include "media/reader/wavcontainer.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

enum class Rule { Registered, Wav, Aiff, Raw, ImageSeq, None };

// The type is held as a function, so the table builds no FileType during static initialisation;
// each one is fetched when a clip is matched.
struct TypeRule
{
    Util::FileType (*type)();
    Rule rule;
};

using F = Util::FileType;

// Rules 1 to 9 of the order; the image rule, the index files and Blackmagic
// RAW follow in choose().
const TypeRule leadingRules[] = {
    {&F::mxfOpSonyCustom, Rule::Registered},
    {&F::mxf, Rule::Registered},
    {&F::mxfOp1a, Rule::Registered},
    {&F::mxfOp1b, Rule::Registered},
    {&F::mxfOpAtom, Rule::Registered},
    {&F::mov, Rule::Registered},
    {&F::mp4, Rule::Registered},
    {&F::mpegTs, Rule::Registered},
    {&F::mpegPs, Rule::Registered},
    {&F::mpegRaw, Rule::Registered},
    {&F::avi, Rule::Registered},
    {&F::dv, Rule::Registered},
    {&F::wmv, Rule::Registered},
    {&F::flv, Rule::Registered},
    {&F::wav, Rule::Wav},
    {&F::aiff, Rule::Aiff},
    {&F::kelmRawDir, Rule::Raw},
    {&F::r3d, Rule::Registered},
    {&F::dng, Rule::ImageSeq},
    {&F::cineon, Rule::ImageSeq},
    {&F::dpx, Rule::ImageSeq},
    {&F::arriRaw, Rule::ImageSeq},
    {&F::exr, Rule::ImageSeq},
};

Rule choose(const Util::FileType &type)
{
    for (const TypeRule &row : leadingRules) {
        if (row.type() == type)
            return row.rule;
    }
    // Reached after the table, so an image type that has a row of its own is decided by that row.
    if (type.isImage())
        return Rule::ImageSeq;
    if (type == F::qlmIndex())
        return Rule::None;
    if (type == F::braw())
        return Rule::Registered;
    return Rule::None;
}

struct ContainerMakers
{
    QMutex mutex;
    QHash<QString, ContainerChoice::Maker> byType;
};

// The table is built on first use, which lets a registration made during static initialisation
// find it ready.
ContainerMakers &containerMakers()
{
    static ContainerMakers instance;
    return instance;
}

// Returns a copy of the maker, empty when none is stored. The lock ends with this function, so a
// maker runs unlocked and may itself query or register makers without deadlocking on the
// non-recursive mutex.
ContainerChoice::Maker makerFor(const Util::FileType &type)
{
    ContainerMakers &m = containerMakers();
    QMutexLocker lock(&m.mutex);
    return m.byType.value(type.name());
}

} // namespace

void ContainerChoice::registerMaker(const Util::FileType &type, const Maker &maker)
{
    if (!takesMaker(type)) {
        qWarning() << "Media::ContainerChoice::registerMaker: file type" << type << "has a built-in container";
        return;
    }
    ContainerMakers &m = containerMakers();
    QMutexLocker lock(&m.mutex);
    // An empty std::function tests false, which turns the call into a removal.
    if (maker)
        m.byType.insert(type.name(), maker);
    else
        m.byType.remove(type.name());
}

bool ContainerChoice::hasMaker(const Util::FileType &type)
{
    return bool(makerFor(type));
}

bool ContainerChoice::takesMaker(const Util::FileType &type)
{
    return !type.isNull() && choose(type) == Rule::Registered;
}

std::unique_ptr<Container> ContainerChoice::create(const OpenSpec &spec)
{
    const Util::FileType type = spec.fileType();
    switch (choose(type)) {
    case Rule::Registered: {
        const Maker maker = makerFor(type);
        if (!maker) {
            qWarning() << "Media::ContainerChoice:" << type << "container not supported yet";
            return nullptr;
        }
        return maker(spec);
    }
    case Rule::Wav:
        return std::make_unique<WavContainer>(spec);
    case Rule::Aiff:
        return std::make_unique<AiffContainer>(spec);
    case Rule::Raw:
        return std::make_unique<RawContainer>(spec);
    case Rule::ImageSeq:
        return std::make_unique<ImageSeqContainer>(spec);
    case Rule::None:
        break;
    }
    // An unmatched type ends here silently, unlike a registered rule without a maker, which logs a
    // warning.
    return nullptr;
}

} // namespace Media
