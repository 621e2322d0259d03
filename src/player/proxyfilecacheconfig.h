#pragma once

#include "util/settings.h"

#include <QString>

//! The shape of the proxy cache stacks, read once when they are built from
//! the settings group "proxy-file-cache".
struct ProxyFileCacheConfig
{
    quint32 blockSize = 1024 * 1024;
    quint32 fileBlocks = 2000;
    quint32 memBlocks = 50;
    quint32 prefetchBlocks = 2;
    bool fileCacheEnabled = true;
    //! Every proxy request gives up after this; a stalled server never freezes a player.
    int timeoutMs = 20000;
    //! The block file folder; empty leaves the file layer out.
    QString cacheDir;

    static Settings::Key group();
    static Settings::Key key(const char *name);
    //! The settings, with the per-user cache folder.
    static ProxyFileCacheConfig fromSettings();
    //! "<XDG cache>/<organisation>/<application>/proxy-cache", created with
    //! mode 0700 and checked to be the user's own; empty (with a warning)
    //! when it cannot be had.
    static QString defaultCacheDir();
};
