#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QVariantList>

#include <memory>

namespace Logging {

class RequestQueue;

//! The changes of log entries and markers that the metadata service has not
//! stored yet, kept in a file of the user's own so that none is lost when the
//! program ends, or dies, while the service is away: the next sign-in to the
//! same site sends them. Each source (a logging table, a sequence's marker
//! writer) keeps its own part current; a part is a list of items, JSON objects
//! whose "road" ("log", "marker" or "clip") names the kind of source that reads
//! them.
//! The file (one per site and user, in the user's data folder, readable by the
//! user only) is rewritten atomically on a thread of its own shortly after each
//! change, and removed when nothing waits. It holds records and the names of
//! the site and user, never a password or token.
class WriteJournal : public QObject
{
    Q_OBJECT

public:
    //! The process's journal, made on first use.
    static WriteJournal *instance();

    explicit WriteJournal(QObject *parent = nullptr);
    //! Writes what is kept (waiting a bounded time) before it goes.
    ~WriteJournal() override;

    //! Keeps the changes of \a user on \a site from now on, and reads what an
    //! earlier run left there (loaded() tells when). A file that cannot be read
    //! is set aside under another name, with a warning, never dropped.
    //! A journal an earlier version kept under \a formerSite, this site's former
    //! name, is taken over once when this site has none yet (and set aside, never
    //! read again, when it has).
    //! \a siteUuid is the uuid of the site's records (its local site), null when
    //! the database does not tell it: a journal written for another one (a site
    //! made anew at the same address) is set aside, never sent; setAsideCount()
    //! tells how many changes that kept back.
    void open(const QString &site, const QString &user, const QString &formerSite = QString(),
              const QUuid &siteUuid = QUuid());
    //! Writes what is kept now (waiting at most \a milliseconds) and lets the
    //! file go, with every part: until the next open(), nothing is kept.
    void close(int milliseconds);
    bool isOpen() const { return !m_fileName.isEmpty(); }
    bool hasLoaded() const { return m_loaded; }
    QString fileName() const { return m_fileName; }

    //! Replaces the part of \a source: the items it has not stored yet and whether
    //! it waits for the service (nothing while the journal is not open).
    void setPart(const QObject *source, const QVariantList &items, bool waiting);
    void removePart(const QObject *source);
    //! A source that has a part goes, leaving \a items unsent: they wait, in the
    //! file, for the next taker of their road (this run's or the next one's).
    void retire(const QObject *source, const QVariantList &items);
    //! The items of \a road an earlier run left, handed out once; the taker puts
    //! them into its own part at once.
    QVariantList take(const QString &road);

    //! Items waiting, of every part (and those of an earlier run not taken yet).
    int pendingCount() const;
    //! Whether some part waits for the service.
    bool isWaiting() const;
    //! The changes of a journal written for another site (or another generation
    //! of this one) that the last open() set aside unsent, and the file that
    //! keeps them now.
    int setAsideCount() const { return m_setAside; }
    QString setAsideFile() const { return m_setAsideFile; }

    //! Writes the current state now and waits at most \a milliseconds for it to
    //! reach the disk; true when it did.
    bool flush(int milliseconds);

    //! The folder of the journal files (in the user's data folder).
    static QString folder();
    //! The name of a site known by its admin server only: its host and port, since
    //! two sites on one host name their records with the same ids.
    static QString adminSiteName(const QString &host, quint16 port);
    //! The name earlier versions gave such a site (its host only), for the journal
    //! they left: they only ever reached the admin server at its usual port, so
    //! another port has no former name (an empty text).
    static QString formerAdminSiteName(const QString &host, quint16 port);

signals:
    void loaded();
    void changed();

private:
    struct Part
    {
        QVariantList items;
        bool waiting = false;
    };
    struct Writer;

    void schedule();
    quint64 write();
    void takeLoaded(const QString &fileName, const QVariantList &items, int setAside, const QString &setAsideFile);

    QHash<const QObject *, Part> m_parts;
    QHash<QString, QVariantList> m_leftOver;
    QString m_site;
    QString m_user;
    QUuid m_siteUuid;
    int m_setAside = 0;
    QString m_setAsideFile;
    QString m_fileName;
    bool m_loaded = false;
    QTimer m_writeTimer;
    RequestQueue *m_queue = nullptr;
    std::shared_ptr<Writer> m_writer;
};

} // namespace Logging
