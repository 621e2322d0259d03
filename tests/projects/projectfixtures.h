#pragma once

// Helpers shared by the project model's tests.

#include "clients/json/kelmapi.h"
#include "data/projectdata.h"
#include "projects/projectmodel.h"
#include "util/settings.h"

#include <QHostAddress>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QStringList>
#include <QThreadPool>
#include <QTest>
#include <QUuid>
#include <QVariantMap>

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

//! A folder of project 1 as the metadata service lists it.
inline QVariantMap folderJson(int id, int parent, const QString &name)
{
    return { { "folder", QVariantMap{ { "project_id", 1 }, { "project_folder_id", id },
                                      { "parent_folder_id", parent }, { "name", name } } } };
}

//! A log entry's project entry in project 1.
inline QVariantMap logEntryJson(int entryId, int parent, int logId)
{
    return { { "project_entry_id", entryId }, { "project_id", 1 }, { "parent_folder_id", parent },
             { "log_entry_id", logId } };
}

//! Waits until no level is being read (a model tester reads every level it
//! visits); false after ten seconds.
inline bool settle(ProjectModel &model)
{
    return QTest::qWaitFor([&] { return !model.isReadingLevels(); }, 10000);
}

//! Expands \a index as a view does and waits until its level has arrived or
//! failed to, and so have the levels a model tester asked for meanwhile; false
//! when they were still being read after ten seconds.
inline bool fetch(ProjectModel &model, const QModelIndex &index)
{
    model.fetchMore(index);
    return settle(model);
}

//! Waits until the work handed to the thread pool (a server's answer on its way)
//! has ended and its hand-over to this thread was delivered; false after ten seconds.
inline bool answered()
{
    const bool idle = QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return idle;
}

//! The row of \a parent named \a name; invalid when there is none.
inline QModelIndex child(const QAbstractItemModel &model, const QModelIndex &parent, const QString &name)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        if (i.data().toString() == name)
            return i;
    }
    return {};
}

} // namespace ProjectFixtures
