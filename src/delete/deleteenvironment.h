#pragma once

#include "delete/archivelocks.h"
#include "delete/deleterules.h"

#include <functional>
#include <memory>

class AssetDeleteServices;

//! What a delete dialog deletes with: the services, the rules' context and lock
//! table, and the question that confirms a run. Empty parts take the live ones.
struct DeleteEnvironment
{
    AssetDeleteServices *services = nullptr;
    std::function<DeleteContext()> context;
    //! With a context given and no reader, the context's lists are taken as read.
    DeleteServerListsReader serverLists;
    ArchiveLocks::Lookup lockLookup;
    std::function<bool(const QString &text)> confirm;
};

//! The parts of an environment a dialog holds for its life.
class DeleteSetup
{
public:
    explicit DeleteSetup(const DeleteEnvironment *environment);
    ~DeleteSetup();

    AssetDeleteServices &services() { return *m_services; }
    const DeleteRules &rules() const { return *m_rules; }
    //! The rules' lock table, for work that may outlive the dialog to hold on to.
    std::shared_ptr<ArchiveLocks> locks() const { return m_locks; }
    //! Starts reading the server lists the rules name backups' servers with;
    //! \a arrived runs on \a context's thread once they are in the rules.
    void readServerLists(QObject *context, std::function<void()> arrived);
    bool confirm(const QString &text) const;

private:
    std::unique_ptr<AssetDeleteServices> m_ownServices;
    AssetDeleteServices *m_services = nullptr;
    std::shared_ptr<ArchiveLocks> m_locks;
    std::unique_ptr<DeleteRules> m_rules;
    std::function<bool(const QString &)> m_confirm;
    DeleteServerListsReader m_serverLists;
};
