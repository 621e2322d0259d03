/*
 * Shows one ZuvItem per restore job, kept in a list in the same order as in the layout, and lets
 * setCurrent() make one of them active. The items are loaded when the server is connected, at
 * construction or on a later connectionChanged, and are rebuilt on each new connection. New jobs,
 * from the add button or from createRestoreJob(), go through makeJob(), which adds an item only
 * once the server has made the job. That reply may come after the page is gone, so the callbacks
 * hold a QPointer and test it first.
 */
#include "archive/zuvpage.h"

#include "archive/archiveserver.h"
#include "archive/zuvitem.h"
#include "util/settings.h"
#include "widgets/widgetresources.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

namespace Zuv {

namespace {

// Numbers the jobs made with the add button, over the whole run.
int addedJobs = 0;

} // namespace

// A QObject child of the page, so Qt deletes it along with the page and ~ZuvPage() has nothing to
// free. It is also the context object of the connections, which therefore end with it.
class ZuvPage::ZuvPagePrivate : public QObject
{
public:
    ZuvPagePrivate(ZuvPage *p, Server *archive, Storage::Server *mediaSpaces)
        : QObject(p), page(p), server(archive ? archive : Server::instance()), spaces(mediaSpaces)
    {
        Kelm::initWidgetResources();
        QFile style(QStringLiteral(":/zuv/style"));
        if (style.open(QIODevice::ReadOnly))
            page->setStyleSheet(QString::fromUtf8(style.readAll()));
        auto *outer = new QVBoxLayout(page);
        auto *top = new QHBoxLayout;
        auto *title = new QLabel(tr("Restore Jobs"), page);
        title->setObjectName(QStringLiteral("zuv_restore_jobs"));
        top->addWidget(title, 1);
        auto *add = new QPushButton(tr("Add"), page);
        add->setObjectName(QStringLiteral("zuv_add"));
        auto *remove = new QPushButton(tr("Remove"), page);
        remove->setObjectName(QStringLiteral("zuv_remove"));
        top->addWidget(add);
        top->addWidget(remove);
        outer->addLayout(top);
        auto *scroll = new QScrollArea(page);
        scroll->setWidgetResizable(true);
        auto *holder = new QWidget(scroll);
        layout = new QVBoxLayout(holder);
        layout->setSpacing(2);
        // This stretch has to remain the last thing in the layout: addItem() inserts just before
        // the last position.
        layout->addStretch(1);
        scroll->setWidget(holder);
        outer->addWidget(scroll, 1);
        itemParent = holder;

        connect(add, &QPushButton::clicked, this, [this] { onAddZuvClicked(); });
        connect(remove, &QPushButton::clicked, this, [this] { onRemoveZuvClicked(); });
        connect(server, &ManagedServer::connectionChanged, this,
                [this](bool b) { onZuvServerConnectionChanged(b); });
        // If the server connected before the signal was hooked up, no connectionChanged will
        // arrive for it, so the first load has to start here.
        if (server->isConnected())
            init();
    }

    void clear()
    {
        // Deleting a widget also takes it out of its layout. The list must be emptied right after,
        // since its pointers no longer lead anywhere.
        for (ZuvItem *item : qAsConst(items))
            delete item;
        items.clear();
    }

    // Adds to what is already shown, so a reload has to call clear() first or the jobs would
    // appear twice.
    void init()
    {
        // A server with the integration off is not asked for its jobs.
        if (!server->enabled()) {
            qDebug() << "Zuv integration is disabled on the server";
            return;
        }
        QList<RestoreJob> records;
        server->restoreJobs(&records);
        for (const RestoreJob &record : qAsConst(records)) {
            ZuvJobPtr job(new ZuvJob(server));
            job->setJobConfig(record);
            addItem(job);
        }
        // While the page is being constructed it is not visible, so the first load chooses no
        // current job. A reconnect with the page on screen chooses the topmost one.
        if (!items.isEmpty() && page->isVisible())
            setCurrent(items.first());
    }

    void onZuvServerConnectionChanged(bool b)
    {
        // A lost connection leaves the items on screen; they are replaced only when a connection
        // is there again.
        if (!b)
            return;
        clear();
        init();
    }

    void onAddZuvClicked()
    {
        // Counted before the server answers, so a refused job uses up its number: after a refused
        // "Restore Job 3" the next one asks for "Restore Job 4".
        ++addedJobs;
        makeJob(tr("Restore Job %1").arg(addedJobs));
    }

    ZuvItem *current() const
    {
        for (ZuvItem *item : items) {
            if (item->isActive())
                return item;
        }
        return nullptr;
    }

    void onRemoveZuvClicked()
    {
        ZuvItem *item = current();
        if (!item)
            return;
        const ZuvJobPtr job = item->job();
        // An editable job is removed without a question; the box is only for one that can't be
        // edited now. Any answer but Yes, closing the box included, keeps the job.
        if (job && !job->isEditable()) {
            qDebug() << "can't remove job - maybe it is in progress";
            QMessageBox box(QMessageBox::Question, tr("Active Restore Job"),
                            tr("Restore Job '%1' is in progress.\nAre you sure you want to remove it?").arg(job->name()),
                            QMessageBox::Yes | QMessageBox::Cancel, page);
            // The job name is part of the text. As plain text it is shown literally, where the
            // default format could take a name with tags for markup.
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(tr("Removing a restore job will stop any partial file restoration that has "
                                      "already started.  Full file restores will not be stopped."));
            box.button(QMessageBox::Yes)->setText(tr("Remove Job"));
            if (box.exec() != QMessageBox::Yes)
                return;
        }
        const int pos = items.indexOf(item);
        // The item has to leave the list before it is deleted, because setCurrent() below calls
        // every item still listed.
        items.removeAt(pos);
        // Held until the server has answered, whatever it answers.
        if (job)
            job->remove([job](bool) {});
        // A disabled layout does not react to changes, so nothing is rearranged between deleting
        // the item and making the next one current.
        layout->setEnabled(false);
        delete item;
        // The item that moved into the gap becomes current, or the last one if the gap was at the
        // end. Of A, B, C, removing B (position 1) selects C; removing C (position 2) finds
        // nothing there and selects B.
        ZuvItem *next = items.isEmpty() ? nullptr : items.value(pos, items.last());
        setCurrent(next);
        layout->setEnabled(true);
    }

    void onHeaderClicked(ZuvItem *item)
    {
        layout->setEnabled(false);
        setCurrent(item);
        layout->setEnabled(true);
    }

    //! Asks the server for a new job; once it has made one, names it, shows it
    //! as the current item and hands it to \a made. A job refused is dropped.
    void makeJob(const QString &name, std::function<void(const ZuvJobPtr &)> made = {})
    {
        ZuvJobPtr job(new ZuvJob(server));
        Settings *settings = Settings::instance();
        // Link and target are set before create() is called, the name only after it succeeded.
        // Without stored settings the job links to the source and has an empty target.
        job->setLinkToSource(settings->value(Settings::Key("zuv/link-to-master"), true).toBool(), false);
        job->setRestoreTarget(settings->value(Settings::Key("zuv/preferred-media-space"), QString()).toString(), false);
        const QPointer<ZuvPagePrivate> self(this);
        job->create([self, job, name, made](bool created) {
            if (!self || !created)
                return;
            job->setName(name, true);
            self->layout->setEnabled(false);
            ZuvItem *item = self->addItem(job);
            self->setCurrent(item);
            self->layout->setEnabled(true);
            if (made)
                made(job);
        });
    }

    ZuvItem *addItem(const ZuvJobPtr &job)
    {
        if (!job)
            return nullptr;
        auto *item = new ZuvItem(itemParent, {}, spaces);
        // The item is the sender, so this connection ends when the item is deleted and the
        // captured pointer is not used after that.
        connect(item, &ZuvItem::headerClicked, this, [this, item] { onHeaderClicked(item); });
        // Above the stretch that keeps the items at the top.
        layout->insertWidget(layout->count() - 1, item);
        item->setJob(job);
        items.append(item);
        return item;
    }

    // Null is allowed: it makes every item inactive and announces a null job. The signal is
    // emitted on each call, even when the choice has not changed.
    void setCurrent(ZuvItem *chosen)
    {
        for (ZuvItem *item : qAsConst(items))
            item->setActive(item == chosen);
        emit page->currentJobChanged(chosen ? chosen->job() : ZuvJobPtr());
    }

    // Goes one step up only; a parent of the parent is not looked for. When the parent can't be
    // fetched, the clip itself is returned, so the restore still gets an entry. The clip must not
    // be null, which fill() checks beforehand.
    Kelm::ClipPtr masterClip(const Kelm::ClipPtr &clip) const
    {
        const int parentId = clip->parentClipID();
        if (parentId <= 0)
            return clip;
        const Kelm::ClipPtr parent = Kelm::Clip::get(parentId, 1);
        if (parent && parent->isValid()) {
            qDebug() << "getMasterClip: returning" << parent->name() << parent->videoCodecName() << "for original clip"
                     << clip->name() << clip->videoCodecName();
            return parent;
        }
        qWarning() << "getMasterClip: failed to retrieve master clip:" << parentId;
        return clip;
    }

    bool createRestoreJob(const QString &name, const ZuvRestoreEntryList &entries)
    {
        if (entries.isEmpty())
            return false;
        // The count is that of the entries asked for; fill() may still skip some, so the job can
        // end up with fewer than its name says.
        const QString jobName = !name.isEmpty()
                                    ? tr("Restore '%1'").arg(name)
                                    : tr("Restore of %n clip(s)", "%n is number of clips (0 or more)", entries.size());
        const QPointer<ZuvPagePrivate> self(this);
        makeJob(jobName, [self, entries](const ZuvJobPtr &job) {
            if (!self)
                return;
            self->fill(job, entries);
            emit self->page->activate();
        });
        return true;
    }

    // Takes each entry through fixed steps: drop an invalid clip, swap in the master, drop what is
    // online, then add either the whole clip or just the piece. The settings are read once, so
    // they hold for the whole list.
    void fill(const ZuvJobPtr &job, const ZuvRestoreEntryList &entries)
    {
        Settings *settings = Settings::instance();
        const bool preferMaster = settings->value(Settings::Key("zuv/prefer-restore-master"), false).toBool();
        const bool pruneOnline = settings->value(Settings::Key("zuv/prune-online-clips-from-restore"), false).toBool();
        const bool wholeClip = settings->value(Settings::Key("zuv/prefer-restore-whole-clip"), false).toBool();
        for (const ZuvRestoreEntry &entry : entries) {
            Kelm::ClipPtr clip = entry.clip;
            if (!clip || !clip->isValid())
                continue;
            if (preferMaster)
                clip = masterClip(clip);
            // Tests the clip chosen above, so with preferMaster it is the master that has to be
            // online. It comes before the whole-clip step, so an online piece does not bring in
            // its clip.
            if (pruneOnline && clip->isOnlineFor(Media::TimecodePeriod(entry.in, entry.out))) {
                qDebug() << "skipping online section for restore:" << clip->name() << entry.in.toString()
                         << entry.out.toString();
                continue;
            }
            if (wholeClip) {
                // Three pieces of one clip give a single entry from the clip's start to its end.
                // The names of the pieces are not used here.
                if (!job->containsClip(clip))
                    job->addEntry(clip, clip->startTimecode(), clip->endTimecode());
                continue;
            }
            // The returned id is what addresses the new entry when its name is set.
            const int id = job->addEntry(clip, entry.in, entry.out);
            if (!entry.name.isEmpty())
                job->setEntryName(ZuvJobEntry(id), entry.name);
        }
    }

    ZuvPage *page;
    Server *server;
    Storage::Server *spaces;
    QWidget *itemParent = nullptr;
    QVBoxLayout *layout = nullptr;
    QList<ZuvItem *> items;
};

// The private object is built before d is set. Its constructor may use the page as a widget, since
// the QWidget base is ready, but nothing it calls may go through d.
ZuvPage::ZuvPage(QWidget *parent, Server *server, Storage::Server *spaces)
    : QWidget(parent), d(new ZuvPagePrivate(this, server, spaces))
{
}

ZuvPage::~ZuvPage() = default;

QList<ZuvJobPtr> ZuvPage::jobs() const
{
    QList<ZuvJobPtr> all;
    for (ZuvItem *item : qAsConst(d->items))
        all << item->job();
    return all;
}

ZuvJobPtr ZuvPage::currentJob() const
{
    ZuvItem *item = d->current();
    return item ? item->job() : ZuvJobPtr();
}

bool ZuvPage::createRestoreJob(const QString &name, const ZuvRestoreEntryList &entries)
{
    return d->createRestoreJob(name, entries);
}

} // namespace Zuv
