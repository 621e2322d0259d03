/*
 * Carries clip edits that the metadata service has not stored from one run to the next. Records
 * left by an earlier run are restored into clips, and a timer rewrites this object's part of the
 * journal until nothing is left to send. keepUnsent() replaces that part with a snapshot for the
 * next start, after which take() and refresh() do nothing. finish() then hands the snapshot over.
 */
#include "logger/clipeditjournal.h"

#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/unsentedits.h"
#include "logging/writejournal.h"

#include <QDebug>

namespace {
ClipEditJournal *theJournal = nullptr;
// How often the held clips are asked whether the service has stored their edits
// (the register's write-back passes come every 2000 ms).
constexpr int checkIntervalMs = 2000;
} // namespace

ClipEditJournal::ClipEditJournal(Logging::WriteJournal *journal, QObject *parent)
    : QObject(parent), m_journal(journal)
{
    theJournal = this;
    m_check.setInterval(checkIntervalMs);
    connect(&m_check, &QTimer::timeout, this, &ClipEditJournal::refresh);
    // A journal that was read before this object existed is taken at once; otherwise its signal
    // starts the work.
    if (m_journal->hasLoaded())
        take();
    else
        connect(m_journal, &Logging::WriteJournal::loaded, this, &ClipEditJournal::take);
}

ClipEditJournal::~ClipEditJournal()
{
    finish();
    // A newer instance may have taken over the pointer.
    if (theJournal == this)
        theJournal = nullptr;
}

ClipEditJournal *ClipEditJournal::instance()
{
    return theJournal;
}

void ClipEditJournal::take()
{
    // A journal read after the window closed waits, whole, for the next start.
    if (m_keptAtClose || m_finished)
        return;
    const QVariantList items = m_journal->take(Kelm::UnsentEdits::road());
    if (items.isEmpty())
        return;
    qInfo() << "ClipEditJournal:" << items.size() << "clip changes of an earlier run are sent again";
    for (const Kelm::ClipPtr &clip : Kelm::UnsentEdits::restore(items)) {
        // A clip that restore() returns twice is held once.
        if (!m_held.contains(clip))
            m_held.append(clip);
    }
    refresh();
}

void ClipEditJournal::refresh()
{
    if (m_keptAtClose || m_finished)
        return;
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [](const Kelm::ClipPtr &clip) { return !clip->hasUnsentEdits(); }),
                 m_held.end());
    // Collected afresh on each pass, so stored edits drop out of the journal's part.
    const QVariantList items = Kelm::UnsentEdits::collect(m_held);
    m_journal->setPart(this, items, !items.isEmpty());
    if (items.isEmpty())
        m_check.stop();
    else if (!m_check.isActive())
        m_check.start();
}

int ClipEditJournal::keepUnsent()
{
    if (m_finished)
        return 0;
    // A later refresh() would replace the snapshot with the edits of m_held alone.
    m_check.stop();
    Kelm::ClipPtrList clips;
    if (Kelm::AssetRegister *assets = Kelm::AssetRegister::instance())
        clips = assets->clipsWithUnsentEdits();
    m_kept = Kelm::UnsentEdits::collect(clips);
    m_keptAtClose = true;
    m_journal->setPart(this, m_kept, !m_kept.isEmpty());
    return m_kept.size();
}

void ClipEditJournal::finish()
{
    // The destructor calls this again after an explicit call, and the part must be retired once.
    if (m_finished)
        return;
    // A run whose window never closed (it ended another way) keeps what is
    // unsent now.
    if (!m_keptAtClose)
        keepUnsent();
    m_finished = true;
    m_check.stop();
    m_journal->setPart(this, m_kept, !m_kept.isEmpty());
    m_journal->retire(this, m_kept);
    m_held.clear();
}
