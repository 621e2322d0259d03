#pragma once

#include <QMetaType>

namespace Media {

//! Registers a value type and its data-stream operators under its qualified
//! name, so it travels inside variants, queued signals and variant streams.
//! Called from static initialisers, before the entry point runs.
template<typename T>
int registerStreamableType(const char *name)
{
    const int id = qRegisterMetaType<T>(name);
    qRegisterMetaTypeStreamOperators<T>(name);
    return id;
}

} // namespace Media
