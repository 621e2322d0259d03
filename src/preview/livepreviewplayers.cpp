/*
 * Keeps the registered implementation in a function-local static, built on first use and destroyed
 * with its content at program exit.
 */
#include "preview/livepreviewplayers.h"

#include <memory>

namespace {

std::unique_ptr<LivePreviewPlayers> &registered()
{
    static std::unique_ptr<LivePreviewPlayers> players;
    return players;
}

} // namespace

LivePreviewPlayers::~LivePreviewPlayers() = default;

LivePreviewPlayers *LivePreviewPlayers::instance()
{
    return registered().get();
}

void LivePreviewPlayers::setInstance(LivePreviewPlayers *players)
{
    // Passing null unregisters the current one.
    registered().reset(players);
}
