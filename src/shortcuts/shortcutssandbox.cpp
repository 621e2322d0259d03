/*
 * Holds an editable copy of the registry's commands, so that changes can be tried and then carried
 * over together by apply(). The constructor fills a map sorted by key, the editing methods change
 * that map and emit shortCutsChanged, and the registry and the toolbar stay as they were until
 * apply() runs. The sandbox itself does not stop two records from holding one key sequence:
 * callers that add a sequence first take it from its holder, as the selector does.
 */
#include "shortcuts/shortcutssandbox.h"

#include "shortcuts/shortcuts.h"
#include "widgets/kelmtoolbar.h"

#include <QAction>
#include <QDebug>

ShortCutsSandbox::ShortCutsSandbox(KelmToolbar *toolbar, QObject *parent) : QObject(parent), m_toolbar(toolbar)
{
    ShortCuts *registry = ShortCuts::instance();
    const QList<ShortCutAction> onToolbar =
        toolbar ? registry->toolbarShortCuts(toolbar->toolbarId()) : QList<ShortCutAction>();
    for (ShortCutAction record : registry->shortCuts()) {
        // The toolbar flag is worked out here from the registry's list for this toolbar; without a
        // toolbar it is false for every record.
        record.onToolbar = onToolbar.contains(record);
        m_records.insert(record.key, record);
    }
}

ShortCutsSandbox::~ShortCutsSandbox()
{
    disconnect(this, &ShortCutsSandbox::shortCutsChanged, nullptr, nullptr);
}

QString ShortCutsSandbox::predefinedMarkersGroup()
{
    return QStringLiteral("logging/predefined_markers");
}

// The result refers to the map's own record, or to the shared empty one for an unknown key. Copy
// it before changing the map.
const ShortCutAction &ShortCutsSandbox::find(const QString &key) const
{
    const auto it = m_records.constFind(key);
    return it == m_records.constEnd() ? m_empty : it.value();
}

const ShortCutAction &ShortCutsSandbox::findByKeySequence(const QKeySequence &keySequence) const
{
    // Without this test, a command whose list contains an empty sequence would count as the holder
    // of no key at all.
    if (keySequence.isEmpty())
        return m_empty;
    for (auto it = m_records.constBegin(); it != m_records.constEnd(); ++it) {
        if (it.value().keySequences.contains(keySequence))
            return it.value();
    }
    return m_empty;
}

void ShortCutsSandbox::addShortCut(const ShortCutAction &record)
{
    if (record.key.isEmpty()) {
        qWarning() << "ShortCutsSandbox::addShortCut: tried to add a shortcut without an id";
        return;
    }
    // Replaces the record that has the same key, so this serves both for adding a command and for
    // storing an edited copy.
    m_records.insert(record.key, record);
    emit shortCutsChanged();
}

void ShortCutsSandbox::removeShortCut(const QString &key)
{
    if (!m_records.remove(key)) {
        qWarning() << "ShortCutsSandbox::removeShortCut: tried to remove an unknown shortcut" << key;
        return;
    }
    emit shortCutsChanged();
}

void ShortCutsSandbox::replaceGroup(const QString &group, const QList<ShortCutAction> &records)
{
    const QString prefix = group + QLatin1Char('/');
    // Every key is checked before the map is touched, so one stray record leaves the whole group
    // unchanged.
    for (const ShortCutAction &record : records) {
        if (!record.key.startsWith(prefix)) {
            qWarning() << "ShortCutsSandbox::replaceGroup: a shortcut outside the group" << group << record.key;
            return;
        }
    }
    // Keys are sorted, so the group is one unbroken run starting at the prefix. The closing slash
    // keeps group "a/b" from catching "a/bc/1". An empty list of records simply clears the group.
    for (auto it = m_records.lowerBound(prefix); it != m_records.end() && it.key().startsWith(prefix);)
        it = m_records.erase(it);
    for (const ShortCutAction &record : records)
        m_records.insert(record.key, record);
    emit shortCutsChanged();
}

void ShortCutsSandbox::resetToDefaults()
{
    for (ShortCutAction &record : m_records) {
        record.keySequences = record.defaultKeySequences;
        // An empty refusal list makes apply() drop the stored refusal as well, even if the current
        // keys already equal the defaults.
        record.refusedKeySequences.clear();
        record.onToolbar = false;
    }
    emit shortCutsChanged();
}

QString ShortCutsSandbox::refusalNote(const QString &key) const
{
    const ShortCutAction &record = find(key);
    QStringList lines;
    for (const QKeySequence &sequence : record.refusedKeySequences) {
        // A refused sequence that the command has gained since then needs no note.
        if (record.keySequences.contains(sequence))
            continue;
        const QString native = sequence.toString(QKeySequence::NativeText);
        // The holder is looked up among the sandbox's present records, so the name follows the
        // user's edits; it is missing once nobody holds the sequence.
        const ShortCutAction &holder = findByKeySequence(sequence);
        lines << (holder.key.isEmpty() ? tr("Your key %1 was not applied: another command held it.").arg(native)
                                       : tr("Your key %1 was not applied: \"%2\" holds it.").arg(native, holder.title));
    }
    return lines.join(QLatin1Char('\n'));
}

// Carries the records over in a fixed order: commands gone from the sandbox are removed, given-up
// sequences released, records registered and set, and last the toolbar adjusted.
void ShortCutsSandbox::apply()
{
    ShortCuts *registry = ShortCuts::instance();
    for (const ShortCutAction &record : registry->shortCuts()) {
        if (find(record.key).isValid())
            continue;
        if (m_toolbar && record.action) {
            // Comes before removeShortCut, while the record's action is still there to be taken
            // off the toolbar.
            m_toolbar->removeShortCutAction(record.action);
            registry->removeFromToolbar(m_toolbar->toolbarId(), record.key);
        }
        registry->removeShortCut(record.key);
    }
    // Sequences that move from one command to another are first let go by every
    // command that gives them up, so that no taker finds them still held.
    for (const ShortCutAction &record : qAsConst(m_records)) {
        const ShortCutAction live = registry->shortCut(record.key);
        if (!live.isValid())
            continue;
        QList<QKeySequence> kept;
        for (const QKeySequence &sequence : live.keySequences) {
            if (record.keySequences.contains(sequence))
                kept.append(sequence);
        }
        // If A has Ctrl+1, B has Ctrl+2 and they swap, both are cut to no keys here. Otherwise A
        // would ask for Ctrl+2 while B still held it, and be refused. The live title and
        // description are passed so that only keys change in this pass.
        if (kept != live.keySequences)
            registry->setShortCut(record.key, live.title, live.description, live.action->icon(), kept);
    }
    for (const ShortCutAction &record : qAsConst(m_records)) {
        // Compares the first two parts of the key: "logging/predefined_markers/3" gives
        // "logging/predefined_markers". Such commands are registered as reserved and kept off
        // toolbars.
        const bool predefined = record.key.section(QLatin1Char('/'), 0, 1) == predefinedMarkersGroup();
        QAction *action = registry->shortCut(record.key).action;
        if (!action) {
            // Registered without a default key; the record's sequences follow through setShortCut
            // below.
            registry->addShortCut(record.key, record.title, record.description, QIcon(), QKeySequence());
            registry->setReserved(record.key, predefined || !record.editable);
            registry->setToolbarAllowed(record.key, !predefined && record.toolbarAllowed);
            action = registry->shortCut(record.key).action;
        }
        if (!action)
            continue;
        // Must precede dropRefusedKeySequences, which stores whatever keys the command has at that
        // moment.
        registry->setShortCut(record.key, record.title, record.description, action->icon(), record.keySequences);
        // An editor that chose the command's keys, or a reset, settles a refusal
        // even when the keys stayed as they were.
        if (record.refusedKeySequences.isEmpty())
            registry->dropRefusedKeySequences(record.key);
    }
    if (!m_toolbar)
        return;
    for (const ShortCutAction &record : qAsConst(m_records)) {
        const ShortCutAction live = registry->shortCut(record.key);
        if (!live.isValid())
            continue;
        // Asks the toolbar itself what it shows, so only differences are acted on, and the widget
        // and the registry's stored list change together.
        const bool shown = m_toolbar->actions().contains(live.action);
        if (shown && !record.onToolbar) {
            m_toolbar->removeShortCutAction(live.action);
            registry->removeFromToolbar(m_toolbar->toolbarId(), record.key);
        } else if (!shown && record.onToolbar && live.toolbarAllowed) {
            m_toolbar->addShortCutAction(live.action);
            registry->addToToolbar(m_toolbar->toolbarId(), record.key);
        }
    }
}
