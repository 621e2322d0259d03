#include "delete/deleterun.h"

#include "delete/assetdeleteworker.h"

#include <QTimer>

DeleteRun::DeleteRun(QObject *parent) : QObject(parent) {}

void DeleteRun::setEnvironment(AssetDeleteServices *services, const DeleteRules *rules)
{
    m_services = services;
    m_rules = rules;
}

void DeleteRun::start(const AssetDeleteRecordList &records)
{
    m_records = records;
    m_running = true;
    m_done = 0;
    m_total = records.size();
    m_failures = 0;
    QTimer::singleShot(0, this, &DeleteRun::next);
}

void DeleteRun::stop()
{
    m_records.clear();
}

void DeleteRun::next()
{
    if (m_records.isEmpty() || !m_services || !m_rules) {
        m_records.clear();
        m_running = false;
        emit finished();
        return;
    }
    const AssetDeleteRecord record = m_records.takeFirst();
    // The archive's answer is taken when it comes: the dialog stays live, and
    // the next record starts only once this one is done.
    AssetDeleteWorker::deleteAssetLater(record, *m_services, *m_rules, this, [this](bool deleted) {
        if (!deleted)
            ++m_failures;
        emit recordDone(++m_done);
        QTimer::singleShot(10, this, &DeleteRun::next);
    });
}
