/*
 * Turns the settings into the numbers and the folder from which the cache stacks are built. Each
 * count goes through a range check that falls back to a default, so a bad setting costs a warning
 * and not the start-up. The folder is prepared only if the file layer will be used; any failure
 * there yields an empty path, which ProxyFilePrimaryCache takes as \"no file layer\".
 */
#include "player/proxyfilecacheconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

quint32 proxyCacheCount(const char *name, quint32 fallback, quint32 maximum)
{
    bool ok = false;
    // Read as a signed 64-bit number so that the check sees the real value: converted straight to
    // quint32, 4294967297 would wrap to 1 and pass. Text that is not a number clears ok.
    const qlonglong value =
        Settings::instance()->value(ProxyFileCacheConfig::key(name), fallback).toLongLong(&ok);
    if (!ok || value < 0 || value > qlonglong(maximum)) {
        qWarning() << "ProxyFileCacheConfig: setting" << name << "out of range, using" << fallback;
        return fallback;
    }
    return quint32(value);
}

} // namespace

Settings::Key ProxyFileCacheConfig::group()
{
    return Settings::Key("proxy-file-cache");
}

Settings::Key ProxyFileCacheConfig::key(const char *name)
{
    return Settings::Key(group(), Settings::Key(name));
}

ProxyFileCacheConfig ProxyFileCacheConfig::fromSettings()
{
    ProxyFileCacheConfig c;
    // At most 256 MiB a block, a million blocks: beyond that a setting is a typo.
    c.blockSize = proxyCacheCount("block-size-k", 1024, 256 * 1024) * 1024;
    // Zero passes the range check but is no usable block size; for the counts below it is kept.
    // The largest accepted setting, 262144, gives 268435456 bytes, which fits quint32.
    if (c.blockSize == 0) {
        qWarning() << "ProxyFileCacheConfig: block-size-k of 0, using 1024";
        c.blockSize = 1024 * 1024;
    }
    c.fileBlocks = proxyCacheCount("file-blocks", 2000, 1000000);
    c.memBlocks = proxyCacheCount("mem-blocks", 50, 1000000);
    c.prefetchBlocks = proxyCacheCount("prefetch-blocks", 2, 1000);
    c.fileCacheEnabled =
        Settings::instance()->value(key("file-cache-enabled"), true, Settings::LocalStore).toBool();
    // With no file blocks the folder would go unused, so it is not created and cacheDir stays
    // empty.
    if (c.fileCacheEnabled && c.fileBlocks > 0)
        c.cacheDir = defaultCacheDir();
    return c;
}

QString ProxyFileCacheConfig::defaultCacheDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) {
        qWarning() << "ProxyFilePrimaryCache: could not find the cache location";
        return QString();
    }
    const QString path = QDir::cleanPath(QStringLiteral("%1/%2/%3/proxy-cache")
                                             .arg(base, QCoreApplication::organizationName(),
                                                  QCoreApplication::applicationName()));
    qDebug() << "ProxyFilePrimaryCache: cache dir is" << path;
    // mkpath() also succeeds when the folder already exists, so the checks that follow apply to a
    // folder of unknown origin as well.
    if (!QDir().mkpath(path)) {
        qWarning() << "ProxyFilePrimaryCache: could not create path " << path;
        return QString();
    }
    const QFileInfo info(path);
    // isDir() follows a symbolic link, so the link is tested for separately. The owner of the home
    // folder stands for the current user.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != QFileInfo(QDir::homePath()).ownerId()) {
        qWarning() << "ProxyFilePrimaryCache: not a folder of this user" << path;
        return QString();
    }
    // Applied on every start, which also narrows a folder that had wider permissions. A new
    // QFileInfo is needed because info may hold attributes cached before the change.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !QFileInfo(path).isReadable()) {
        qWarning() << "ProxyFilePrimaryCache: cannot access path " << path;
        return QString();
    }
    return path;
}
