/*
 * Holds the one registered toolbar store as a plain pointer, without owning it.
 */
#include "widgets/shortcuttoolbarstore.h"

namespace {
ShortCutToolbarStore *g_store = nullptr;
}

ShortCutToolbarStore *ShortCutToolbarStore::instance()
{
    return g_store;
}

void ShortCutToolbarStore::setInstance(ShortCutToolbarStore *store)
{
    g_store = store;
}
