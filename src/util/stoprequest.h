#pragma once

namespace Util {

//! Marks the run as ending (true) for every thread: from then on each retry pause,
//! HTTP wait and retry loop that asks stopRequested() gives up at once, so that no
//! worker keeps the process alive for a server that does not answer. The program
//! sets it once its window has gone; tests set it back.
void setRunEnding(bool ending);
bool runEnding();

//! Whether the calling thread should give up what it waits for: the thread was
//! asked to stop (QThread::requestInterruption, as a cancelled OffThreadCall or a
//! worker's owner does) or the run is ending.
bool stopRequested();

} // namespace Util
