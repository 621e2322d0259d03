#pragma once

namespace Media {

//! Pictures a player decodes ahead of the one it shows, at most: a short
//! stall of decoding (a busy machine) is then taken from pictures already
//! decoded instead of showing late or skipping.
constexpr int PicturesDecodedAhead = 5;

//! Pictures a player holds at once besides its decoder's own: those decoded
//! ahead, the one its pacing thread has in hand, the one handed over to the
//! view and the one on screen. A decoder that lends its buffers keeps this
//! many released ones (plus one) for reuse, so that none is allocated afresh
//! per picture while the player holds the others.
constexpr int PicturesHeldByPlayer = PicturesDecodedAhead + 3;

} // namespace Media
