/*
 * Fills in the parts a given environment leaves empty and holds the result for a dialog's life.
 * The constructor settles the services, then the lock table, then the rules that point into that
 * table. readServerLists later feeds the server lists into those same rules, and confirm asks
 * either the given function or a message box.
 */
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
    m_locks = std::make_shared<ArchiveLocks>(given.lockLookup);
    m_rules = std::make_unique<DeleteRules>(given.context ? given.context() : DeleteContext::current(), m_locks.get());
    m_confirm = given.confirm;
    m_serverLists = given.serverLists;
    // A context given without a reader leaves the reader empty; readServerLists then returns at
    // once and never calls arrived.
    if (!m_serverLists && !given.context)
        m_serverLists = [](QObject *context, std::function<void(const DeleteServerLists &)> done) {
            DeleteContext::readServerLists(context, std::move(done));
        };
}

void DeleteSetup::readServerLists(QObject *context, std::function<void()> arrived)
{
    if (!m_serverLists)
        return;
    m_rules->setServerListsPending();
    DeleteRules *rules = m_rules.get();
    m_serverLists(context, [rules, arrived](const DeleteServerLists &lists) {
        rules->setServerLists(lists);
        if (arrived)
            arrived();
    });
}

DeleteSetup::~DeleteSetup() = default;

bool DeleteSetup::confirm(const QString &text) const
{
    if (m_confirm)
        return m_confirm(text);
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("AssetDeleteDialog", "Delete"), text,
                    QMessageBox::Yes | QMessageBox::Cancel);
    box.setInformativeText(QString());
    // Closing the box without a choice counts as no.
    return box.exec() == QMessageBox::Yes;
}
