/*
 * Keeps the UTF-8 bytes as a member, so the pointer from what() lives as long as the exception.
 */
#include "util/kelmerror.h"

namespace Exceptions {

KelmError::KelmError(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{
}

KelmError::~KelmError() = default;

const char *KelmError::what() const noexcept
{
    return m_utf8.constData();
}

} // namespace Exceptions
