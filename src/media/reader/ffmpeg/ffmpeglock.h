#pragma once

class QMutex;

//! The one lock of every FFmpeg call that opens or closes a demuxer or
//! allocates or frees codec state; reading and decoding run without it.
//! Each call writes a debug line with the lock's address.
QMutex *ffmpeg_global_init_lock();
