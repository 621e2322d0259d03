#include "delete/deleteenvironment.h"

#include "delete/livedeleteservices.h"

#include <QCoreApplication>
#include <QMessageBox>

DeleteSetup::DeleteSetup(const DeleteEnvironment *environment)
{
    DeleteEnvironment given = environment ? *environment : DeleteEnvironment();
    if (given.services) {
        m_services = given.services;
    } else {
        m_ownServices = std::make_unique<LiveDeleteServices>();
        m_services = m_ownServices.get();
    }
    m_locks = std::make_unique<ArchiveLocks>(given.lockLookup);
    m_rules = std::make_unique<DeleteRules>(given.context ? given.context() : DeleteContext::current(), m_locks.get());
    m_confirm = given.confirm;
}

DeleteSetup::~DeleteSetup() = default;

bool DeleteSetup::confirm(const QString &text) const
{
    if (m_confirm)
        return m_confirm(text);
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("AssetDeleteDialog", "Delete"), text,
                    QMessageBox::Yes | QMessageBox::Cancel);
    box.setInformativeText(QString());
    return box.exec() == QMessageBox::Yes;
}
