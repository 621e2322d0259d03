#pragma once

#include "delete/assetdeleterecord.h"

#include <QObject>

#include <functional>

class AssetDeleteServices;
class DeleteRules;

//! A run of deletions, one record per timer tick so that the dialog repaints
//! between records; stop() takes effect between two records.
class DeleteRun : public QObject
{
    Q_OBJECT

public:
    explicit DeleteRun(QObject *parent = nullptr);

    //! The services and rules the records are deleted with (not owned).
    void setEnvironment(AssetDeleteServices *services, const DeleteRules *rules);
    void start(const AssetDeleteRecordList &records);
    //! Drops the records not yet started; the one being deleted finishes.
    void stop();
    bool isRunning() const { return m_running; }
    int remaining() const { return m_records.size(); }
    //! Records whose deletion failed in this run.
    int failures() const { return m_failures; }
    //! Every record of the run was deleted: none failed, none was stopped.
    bool deletedAll() const { return m_failures == 0 && m_done == m_total; }

signals:
    void recordDone(int done);
    void finished();

private:
    void next();

    AssetDeleteRecordList m_records;
    AssetDeleteServices *m_services = nullptr;
    const DeleteRules *m_rules = nullptr;
    bool m_running = false;
    int m_done = 0;
    int m_total = 0;
    int m_failures = 0;
};
