#pragma once

// Helpers shared by the project model's tests.

#include "clients/json/kelmapi.h"
#include "data/projectdata.h"
#include "util/settings.h"

#include <QHostAddress>

#include <QAbstractItemModel>
#include <QStringList>
#include <QUuid>

namespace ProjectFixtures {

inline Kelm::ProjectData project(int id, const QString &name)
{
    Kelm::ProjectData p;
    p.setProjectID(id);
    p.setProjectUuid(QUuid::createUuid());
    p.setName(name);
    return p;
}

//! The names of a node's rows, in row order.
inline QStringList names(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(parent); ++row)
        list << model.index(row, 0, parent).data().toString();
    return list;
}

//! The shared metadata client talks to a stand-in on \a port, signed in, without retries.
inline void pointKelmAPIAt(quint16 port)
{
    // Basic credentials over the stand-in's plain HTTP.
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    KelmAPI::instance()->setRetry(false);
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
}

} // namespace ProjectFixtures
