/*
 * Compares the bit depth as exact text, so "024" or " 24" also ends in the warning and the unknown
 * encoding.
 */
#include "devices/pcmbits.h"

#include <QDebug>

AudioEncoding pcmEncodingForBits(const QString &bits, const char *card)
{
    if (bits == QLatin1String("16"))
        return AudioEncoding::pcm16le();
    if (bits == QLatin1String("24"))
        return AudioEncoding::pcm24le();
    qWarning().nospace() << card << ": unsupported audio encoding string: " << bits;
    return AudioEncoding::unknown();
}
