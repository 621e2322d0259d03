#pragma once

#include "data/sitedata.h"

namespace SQL::Sites {

QString databaseFieldName(int field);
bool fromDBValue(Kelm::SiteData &site, int field, const QVariant &value);
//! The site with that id, or a default record (site id -1).
Kelm::SiteData getSite(const int &siteId);
//! The site this installation belongs to, or a default record.
Kelm::SiteData localSite();

} // namespace SQL::Sites
