/*
 * Defines DataStream's constructor and virtual destructor, both with default behaviour.
 */
#include "media/reader/datastream.h"

namespace Media {

DataStream::DataStream() = default;

DataStream::~DataStream() = default;

} // namespace Media
