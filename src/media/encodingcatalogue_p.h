#pragma once

#include "media/encoding.h"

#include <QVector>

namespace Media {
namespace Encodings {

struct CatalogueEntry
{
    Encoding encoding;
    bool registered;
    bool hasFactory;
};

//! Every encoding the system knows, those without a factory included.
QVector<CatalogueEntry> catalogue();

} // namespace Encodings
} // namespace Media
