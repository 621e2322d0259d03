#pragma once

#include "media/audioencoding.h"

#include <QString>

//! The PCM encoding a card's "BitsPerSample" text names; unknown, with the
//! card's warning, for any other text.
AudioEncoding pcmEncodingForBits(const QString &bits, const char *card);
