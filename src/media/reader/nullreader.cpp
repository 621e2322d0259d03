/*
 * Keeps the open spec so that the failing initialize() can name the file type in its warning.
 */
#include "media/reader/nullreader.h"

#include <QDebug>

namespace Media {

NullReader::NullReader(const OpenSpec &spec)
    : m_spec(spec)
{
}

NullReader::~NullReader() = default;

bool NullReader::initialize()
{
    qWarning() << "Media::NullReader: container type" << m_spec.fileType() << "not handled";
    return false;
}

} // namespace Media
