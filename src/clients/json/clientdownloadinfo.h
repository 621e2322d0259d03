#pragma once

#include "data/userdata.h"
#include "util/version.h"

#include <QString>
#include <QVariant>

namespace Admin {

//! One client build that the admin service offers for download.
struct ClientDownloadInfo
{
    //! Reading always succeeds; missing keys give empty values.
    bool fromJSON(const QVariant &json);
    bool isValid() const { return product != 0; }

    Kelm::App product = Kelm::App(0);
    Version version;
    QString build;
    QString platform;
    QString fileName;
    QString localUrl;
    QString gatewayUrl;
};

} // namespace Admin
