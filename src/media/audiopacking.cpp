/*
 * Defines the shared packing constants and the text form of a packing, which the debug operator
 * prints as well.
 */
#include "media/audiopacking.h"

#include <QDebug>

namespace Media {

// The constructor is not constexpr, so static initialisers in other source files must not count on
// these being built already.
const AudioPacking AudioPacking::pcm16le(16, 0, 16, 0);
const AudioPacking AudioPacking::pcm16be(16, 1, 16, 0);
const AudioPacking AudioPacking::pcm24le(24, 0, 24, 0);
const AudioPacking AudioPacking::pcm24be(24, 1, 24, 0);
// Three significant bytes in a four-byte container; the text form is "le 24 in 32".
const AudioPacking AudioPacking::pcm24in32le(24, 0, 32, 0);
const AudioPacking AudioPacking::pcm24in32be(24, 1, 32, 0);
const AudioPacking AudioPacking::pcm32le(32, 0, 32, 0);
const AudioPacking AudioPacking::pcm32be(32, 1, 32, 0);
const AudioPacking AudioPacking::pcmf32le(32, 0, 32, 1);
const AudioPacking AudioPacking::pcmf32be(32, 1, 32, 1);
const AudioPacking AudioPacking::pcm64le(64, 0, 64, 0);
const AudioPacking AudioPacking::pcm64be(64, 1, 64, 0);
const AudioPacking AudioPacking::pcmf64le(64, 0, 64, 1);
const AudioPacking AudioPacking::pcmf64be(64, 1, 64, 1);

QString AudioPacking::toString() const
{
    // Any byte order value other than 1 reads as "le", so a default packing gives "le 0".
    QString text = QLatin1String(m_bigEndian == 1 ? "be " : "le ") + QString::number(m_bits);
    if (m_containerBits != m_bits)
        text += QStringLiteral(" in %1").arg(m_containerBits);
    if (m_float == 1)
        text += QLatin1String(" float");
    return text;
}

QDebug operator<<(QDebug debug, const AudioPacking &packing)
{
    // Puts the caller's quoting back on return; noquote() would otherwise stick to the stream.
    QDebugStateSaver saver(debug);
    debug.noquote() << packing.toString();
    return debug;
}

} // namespace Media
