#pragma once

#include <QString>

#include <functional>

namespace AssetIO {

//! The start-up code hands in the base URL of the proxy-serving service
//! (ending in "/"); exporters ask it each time, since the service can move.
void setProxyServerUrlSource(std::function<QString()> source);
//! The base URL, or an empty text before start-up has handed one in.
QString proxyServerUrl();
//! The URL of a log entry's or asset's thumbnail image; empty when the name is empty.
QString thumbnailUrl(const QString &thumbnailName);

} // namespace AssetIO
