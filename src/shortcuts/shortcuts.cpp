#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcuts_p.h"
#include "shortcuts/shortcutoverride.h"

#include "util/settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QPixmap>

namespace {

const Settings::Key shortcutsKey("shortcuts");
const Settings::Key toolbarsKey("toolbars");

Settings::Key overrideKey(const QString &key)
{
    return Settings::Key(shortcutsKey, Settings::Key(key));
}

Settings::Key toolbarKey(int toolbarId)
{
    return Settings::Key(shortcutsKey, Settings::Key(toolbarsKey, Settings::Key(QString::number(toolbarId))));
}

const char *const context = "ShortCuts::ShortCutsPrivate";

// The built-in commands in registration order: key, title, description, image,
// key sequences (portable text; empty when a row has only one), reserved.
struct DefaultCommand
{
    const char *key;
    const char *title;
    const char *description;
    const char *image;
    const char *first;
    const char *second;
    bool reserved;
};

const DefaultCommand defaultCommands[] = {
    { "playback/toggle_play", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Toggle play"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Play/pause the playback"), ":/icons/icon_play", "Ctrl+Space",
      "Space", false },
    { "playback/rewind", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Rewind"), "", ":/icons/icon_rewind", "Ctrl+,",
      ",", false },
    { "playback/ffwd", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Fast forward"), "", ":/icons/icon_ff", "Ctrl+.",
      ".", false },
    { "playback/step_forwd", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step forward"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step forward a single frame"), ":/icons/icon_step_f", "Right",
      "Ctrl+Right", false },
    { "playback/step_backwd", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step backward"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step backwards a single frame"), ":/icons/icon_step_b", "Left",
      "Ctrl+Left", false },
    { "playback/step_forwd_x12", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step forward(x12)"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step forwards 12 frames"), ":/icons/icon_step_f12",
      "Shift+Right", "Ctrl+Shift+Right", false },
    { "playback/step_backwd_x12", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step backward(x12)"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Step backwards 12 frames"), ":/icons/icon_step_b12",
      "Shift+Left", "Ctrl+Shift+Left", false },
    { "playback/jog_backwd", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Jog backward"), "",
      ":/icons/icon_jog_b", "Ctrl+J", "J", false },
    { "playback/stop", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Stop"), "", ":/icons/icon_stop", "Ctrl+K", "K",
      false },
    { "playback/jog_forwd", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Jog forward"), "", ":/icons/icon_jog_f",
      "L", "", false },
    { "playback/toggle_aspect_ratio", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Cycle Aspect Ratio"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Cycle between native, 4:3 and 16:9 aspect ratio"),
      ":/icons/icon_actside", "Ctrl+Shift+W", "", false },
    { "logging/next_log_entry", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Next Log Entry"), "",
      ":/icons/icon_log_next", "Ctrl+/", "F11", false },
    { "logging/previous_log_entry", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Previous Log Entry"), "",
      ":/icons/icon_log_prev", "Shift+F11", "", false },
    { "logging/set_rating_to_1", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set Rating to 1"), "",
      ":/icons/icon_rating_1", "F1", "", false },
    { "logging/set_rating_to_2", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set Rating to 2"), "",
      ":/icons/icon_rating_2", "F2", "", false },
    { "logging/set_rating_to_3", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set Rating to 3"), "",
      ":/icons/icon_rating_3", "F3", "", false },
    { "logging/set_rating_to_4", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set Rating to 4"), "",
      ":/icons/icon_rating_4", "F4", "", false },
    { "logging/set_rating_to_5", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set Rating to 5"), "",
      ":/icons/icon_rating_5", "F5", "", false },
    { "logging/edit_comment", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Edit comment"), "",
      ":/icons/icon_comment", "Ctrl+E", "", false },
    { "logging/set_poster_frame", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set poster frame"), "",
      ":/icons/icon_frame", "T", "", false },
    { "misc/toggle_full_screen", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Toggle Full Screen"), "",
      ":/icons/icon_fullscreen", "Ctrl+D", "", true },
    { "misc/search", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Search"), "", ":/icons/icon_search",
      "Ctrl+Shift+S", "", false },
    { "misc/undo", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Undo"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Reverts the last action"), ":/icons/icon_undo", "Ctrl+Z", "",
      false },
    { "misc/redo", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Redo"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Repeats last reverted action"), ":/icons/icon_redo", "Ctrl+Y",
      "", false },
    { "misc/quit", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Quit"), "", ":/icons/icon_quit", "Ctrl+Q", "",
      true },
    { "marks/mark_in_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Mark In Point"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Sets the 'Mark In' point for the current clip"),
      ":/icons/icon_markin", "Ctrl+I", "I", false },
    { "marks/clear_mark_in_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Clear Mark In Point"), "",
      ":/icons/icon_clearmarkin", "Shift+I", "Ctrl+Shift+I", false },
    { "marks/goto_mark_in_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Go to Mark In Point"), "",
      ":/icons/icon_gotomarkin", "Q", "", false },
    { "marks/mark_out_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Mark Out Point"),
      QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Sets the 'Mark Out' point for the current clip"),
      ":/icons/icon_markout", "Ctrl+O", "O", false },
    { "marks/clear_mark_out_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Clear Mark Out Point"), "",
      ":/icons/icon_clearmarkout", "Shift+O", "Ctrl+Shift+O", false },
    { "marks/goto_mark_out_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Go to Mark Out Point"), "",
      ":/icons/icon_gotomarkout", "W", "", false },
    { "logging/set_in_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set in Point"), "",
      ":/icons/icon_setin", "F9", "", false },
    { "logging/create_in_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Create in Point"), "",
      ":/icons/icon_createin", "Ctrl+F9", "", false },
    { "logging/clear_in_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Clear in Point"), "",
      ":/icons/icon_clearin", "Shift+F9", "", false },
    { "logging/set_out_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Set out point"), "",
      ":/icons/icon_setout", "F10", "", false },
    { "logging/clear_out_point", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Clear out point"), "",
      ":/icons/icon_clearout", "Shift+F10", "Ctrl+Shift+F10", false },
    { "logging/clear_in_out_points", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Remove log entry"), "",
      ":/icons/icon_log_del", "Shift+C", "Ctrl+Shift+C", false },
    { "markers/set_marker", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Add Marker"), "",
      ":/icons/icon_setmarker", "Ctrl+M", "M", false },
    { "markers/clear_marker", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Clear Marker"), "",
      ":/icons/icon_clearmarker", "Shift+M", "Ctrl+Shift+M", false },
    { "markers/next_marker", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Next Marker"), "",
      ":/icons/icon_marker_next", "Ctrl+]", "]", false },
    { "markers/previous_marker", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Previous Marker"), "",
      ":/icons/icon_marker_prev", "Ctrl+[", "[", false },
    { "settings", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Settings"), "", ":/icons/cogs", "Ctrl+Shift+K", "",
      true },
    { "misc/refresh", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Refresh"), "", ":/icons/icon_refresh",
      "Ctrl+R", "", false },
    { "misc/increase_icon_size", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Increase Icon Size"), "",
      ":/icons/icon_sizeicon_plus", "Ctrl++", "", false },
    { "misc/decrease_icon_size", QT_TRANSLATE_NOOP("ShortCuts::ShortCutsPrivate", "Decrease Icon Size"), "",
      ":/icons/icon_sizeicon_minus", "Ctrl+-", "", false },
};

QString translated(const char *text)
{
    return *text ? QCoreApplication::translate(context, text) : QString();
}

} // namespace

void initShortcutResources();

ShortCuts::ShortCutsPrivate::ShortCutsPrivate(ShortCuts *owner) : QObject(owner)
{
    registerDefaults();
}

void ShortCuts::ShortCutsPrivate::registerDefaults()
{
    initShortcutResources();
    for (const DefaultCommand &row : defaultCommands) {
        const QString image = QLatin1String(row.image);
        const QIcon icon = ShortCuts::icon(image + QLatin1String("_on"), image, QString());
        QList<QKeySequence> defaults{ QKeySequence(QLatin1String(row.first), QKeySequence::PortableText) };
        if (*row.second)
            defaults.append(QKeySequence(QLatin1String(row.second), QKeySequence::PortableText));
        QAction *action = addShortCut(QLatin1String(row.key), translated(row.title), translated(row.description), icon,
                                      !row.reserved, defaults);
        // Holding the key must add one marker, not one per repeat.
        if (qstrcmp(row.key, "markers/set_marker") == 0)
            action->setAutoRepeat(false);
    }
}

int ShortCuts::ShortCutsPrivate::indexOf(const QString &key) const
{
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).key == key)
            return i;
    }
    return -1;
}

QList<QKeySequence> ShortCuts::ShortCutsPrivate::withoutClashes(const QString &key,
                                                                const QList<QKeySequence> &sequences) const
{
    QList<QKeySequence> free;
    for (const QKeySequence &sequence : sequences) {
        if (sequence.isEmpty() || free.contains(sequence))
            continue;
        const ShortCutAction *holder = nullptr;
        for (const ShortCutAction &record : records) {
            if (record.key != key && record.keySequences.contains(sequence)) {
                holder = &record;
                break;
            }
        }
        if (holder) {
            qWarning().noquote() << "ShortCuts: refusing" << sequence.toString(QKeySequence::PortableText) << "for"
                                 << key << "- it is held by" << holder->key;
            continue;
        }
        free.append(sequence);
    }
    return free;
}

bool ShortCuts::ShortCutsPrivate::storedOverride(const QString &key, QList<QKeySequence> *sequences) const
{
    if (!ShortCuts::parseOverride(Settings::instance()->value(overrideKey(key), QVariant()), sequences))
        return false;
    if (sequences->isEmpty())
        qDebug() << "ShortCuts: user shortcut for:" << key << "(removed)";
    else
        qDebug() << "ShortCuts: user shortcut for:" << key << *sequences;
    return true;
}

bool ShortCuts::parseOverride(const QVariant &stored, QList<QKeySequence> *sequences)
{
    return ShortCutOverride::parse(stored, sequences);
}

QAction *ShortCuts::ShortCutsPrivate::addShortCut(const QString &key, const QString &title,
                                                  const QString &description, const QIcon &icon, bool editable,
                                                  const QList<QKeySequence> &defaultKeySequences)
{
    const int existing = indexOf(key);
    if (existing >= 0) {
        // A second action of one key would hold the same sequences, and Qt fires
        // neither of two actions sharing a shortcut.
        qWarning() << "ShortCuts: already registered:" << key;
        return records.at(existing).action;
    }
    if (icon.isNull())
        qDebug() << "No icon for shortcut action: " << key;
    auto *action = new QAction(icon, title, this);
    action->setObjectName(key);
    ShortCutAction record(defaultKeySequences, action);
    record.key = key;
    record.title = title;
    record.description = description;
    record.editable = editable;

    QList<QKeySequence> sequences = defaultKeySequences;
    QList<QKeySequence> stored;
    if (storedOverride(key, &stored)) {
        if (stored == defaultKeySequences) {
            qDebug() << "ShortCuts: user shortcut matches default. clearing setting.";
            Settings::instance()->remove(overrideKey(key));
        } else {
            sequences = stored;
        }
    }
    QList<QKeySequence> free = withoutClashes(key, sequences);
    if (sequences != defaultKeySequences) {
        for (const QKeySequence &sequence : qAsConst(sequences)) {
            if (!free.contains(sequence))
                record.refusedKeySequences.append(sequence);
        }
        // A command the user gave keys must not end up with none because others
        // hold them all: it keeps its defaults, and the override stays stored.
        if (free.isEmpty() && !sequences.isEmpty()) {
            qWarning().noquote() << "ShortCuts: keeping the default keys of" << key
                                 << "- its stored keys are held by other commands";
            sequences = defaultKeySequences;
            free = withoutClashes(key, sequences);
        }
    }
    // The record keeps an empty default element (a command without a key) but
    // never a sequence another command holds.
    if (free.size() != sequences.size() && !(sequences.size() == 1 && sequences.first().isEmpty()))
        sequences = free;
    record.keySequences = sequences;
    action->setShortcuts(free);
    records.append(record);
    return action;
}

QAction *ShortCuts::ShortCutsPrivate::addShortCut(const QString &key, const QString &title,
                                                  const QString &description, const QIcon &icon, bool editable,
                                                  const QKeySequence &first)
{
    return addShortCut(key, title, description, icon, editable, QList<QKeySequence>{ first });
}

QAction *ShortCuts::ShortCutsPrivate::addShortCut(const QString &key, const QString &title,
                                                  const QString &description, const QIcon &icon, bool editable,
                                                  const QKeySequence &first, const QKeySequence &second)
{
    return addShortCut(key, title, description, icon, editable, QList<QKeySequence>{ first, second });
}

void ShortCuts::ShortCutsPrivate::save(const ShortCutAction &record)
{
    if (record.keySequences == record.defaultKeySequences) {
        qDebug() << "ShortCuts: clearing shortcuts for" << record.key << "restoring default of"
                 << record.defaultKeySequences;
        Settings::instance()->remove(overrideKey(record.key));
        return;
    }
    qDebug() << "ShortCuts: saving new shortcuts for" << record.key << record.keySequences;
    // The settings keep lists of text as string lists.
    Settings::instance()->setValue(overrideKey(record.key), ShortCutOverride::toStored(record.keySequences),
                                   Settings::CurrentStore, Settings::Plain);
}

ShortCuts::ShortCuts() : d(nullptr)
{
    d = new ShortCutsPrivate(this);
    ShortCutActions::setInstance(this);
    ShortCutToolbarStore::setInstance(this);
}

ShortCuts::~ShortCuts()
{
    if (ShortCutActions::instance() == this)
        ShortCutActions::setInstance(nullptr);
    if (ShortCutToolbarStore::instance() == this)
        ShortCutToolbarStore::setInstance(nullptr);
}

ShortCuts *ShortCuts::instance()
{
    static ShortCuts *registry = new ShortCuts;
    return registry;
}

QAction *ShortCuts::action(const QString &key)
{
    const int index = d->indexOf(key);
    if (index < 0) {
        if (!d->warnedUnknown.contains(key)) {
            d->warnedUnknown.insert(key);
            qWarning().nospace() << "Could not find a shortcut defined for " << key;
        }
        return nullptr;
    }
    return d->records.at(index).action;
}

bool ShortCuts::addShortCut(const QString &key, const QString &title, const QString &description,
                            const QIcon &icon, const QKeySequence &defaultKeySequence)
{
    if (d->indexOf(key) >= 0) {
        qWarning() << "ShortCuts: already registered:" << key;
        return false;
    }
    d->addShortCut(key, title, description, icon, true, defaultKeySequence);
    return true;
}

QIcon ShortCuts::icon(const QString &activeImage, const QString &normalImage, const QString &selectedImage)
{
    QIcon result;
    const struct
    {
        const QString &path;
        QIcon::Mode mode;
    } images[] = { { normalImage, QIcon::Normal }, { activeImage, QIcon::Active }, { selectedImage, QIcon::Selected } };
    for (const auto &image : images) {
        if (image.path.isEmpty())
            continue;
        const QPixmap pixmap(image.path);
        if (pixmap.isNull()) {
            qWarning().nospace().noquote() << "Icon: " << image.path << " not found!";
            continue;
        }
        result.addPixmap(pixmap, image.mode, QIcon::Off);
    }
    return result;
}

QList<ShortCutAction> ShortCuts::shortCuts() const
{
    return d->records;
}

ShortCutAction ShortCuts::shortCut(const QString &key) const
{
    const int index = d->indexOf(key);
    return index < 0 ? ShortCutAction() : d->records.at(index);
}

ShortCutAction ShortCuts::shortCut(QAction *action) const
{
    for (const ShortCutAction &record : d->records) {
        if (record.action == action)
            return record;
    }
    return ShortCutAction();
}

ShortCutAction ShortCuts::holderOf(const QKeySequence &sequence) const
{
    if (sequence.isEmpty())
        return ShortCutAction();
    for (const ShortCutAction &record : d->records) {
        if (record.keySequences.contains(sequence))
            return record;
    }
    return ShortCutAction();
}

void ShortCuts::setShortCut(const QString &key, const QString &title, const QString &description, const QIcon &icon,
                            const QList<QKeySequence> &keySequences)
{
    const int index = d->indexOf(key);
    if (index < 0 || !d->records.at(index).isValid())
        return;
    ShortCutAction record = d->records.at(index);
    QList<QKeySequence> sequences = keySequences;
    const QList<QKeySequence> free = d->withoutClashes(key, keySequences);
    if (free.size() != sequences.size() && !(sequences.size() == 1 && sequences.first().isEmpty()))
        sequences = free;
    const bool changed = record.keySequences != sequences;
    if (changed)
        qDebug() << "ShortCuts: changing shortcuts for" << key << "from" << record.keySequences << "to" << sequences;
    record.keySequences = sequences;
    record.title = title;
    record.description = description;
    record.action->setIcon(icon);
    record.action->setShortcuts(free);
    if (changed)
        record.refusedKeySequences.clear();
    d->records[index] = record;
    if (changed)
        d->save(record);
}

void ShortCuts::dropRefusedKeySequences(const QString &key)
{
    const int index = d->indexOf(key);
    if (index < 0 || d->records.at(index).refusedKeySequences.isEmpty())
        return;
    d->records[index].refusedKeySequences.clear();
    d->save(d->records.at(index));
}

void ShortCuts::removeShortCut(const QString &key)
{
    const int index = d->indexOf(key);
    if (index < 0)
        return;
    delete d->records.at(index).action;
    d->records.removeAt(index);
}

void ShortCuts::setReserved(const QString &key, bool reserved)
{
    const int index = d->indexOf(key);
    if (index >= 0)
        d->records[index].editable = !reserved;
}

void ShortCuts::setToolbarAllowed(const QString &key, bool allowed)
{
    const int index = d->indexOf(key);
    if (index >= 0)
        d->records[index].toolbarAllowed = allowed;
}

QList<ShortCutAction> ShortCuts::toolbarShortCuts(int toolbarId) const
{
    const QVariant stored = Settings::instance()->value(toolbarKey(toolbarId), QVariant());
    QList<ShortCutAction> result;
    if (stored.userType() != QMetaType::QStringList && stored.userType() != QMetaType::QVariantList)
        return result;
    for (const QString &key : stored.toStringList()) {
        const ShortCutAction record = shortCut(key);
        if (record.isValid())
            result.append(record);
    }
    return result;
}

void ShortCuts::addToToolbar(int toolbarId, const QString &key)
{
    const ShortCutAction record = shortCut(key);
    if (!record.isValid() || !record.toolbarAllowed)
        return;
    QStringList keys;
    for (const ShortCutAction &listed : toolbarShortCuts(toolbarId)) {
        if (listed.key != key)
            keys.append(listed.key);
    }
    keys.append(key);
    Settings::instance()->setValue(toolbarKey(toolbarId), keys);
}

void ShortCuts::removeFromToolbar(int toolbarId, const QString &key)
{
    if (!shortCut(key).isValid())
        return;
    QStringList keys;
    for (const ShortCutAction &listed : toolbarShortCuts(toolbarId)) {
        if (listed.key != key)
            keys.append(listed.key);
    }
    if (keys.isEmpty())
        Settings::instance()->remove(toolbarKey(toolbarId));
    else
        Settings::instance()->setValue(toolbarKey(toolbarId), keys);
}

void ShortCuts::clearToolbar(int toolbarId)
{
    Settings::instance()->remove(toolbarKey(toolbarId));
}

QString ShortCuts::keyForAction(QAction *action) const
{
    const ShortCutAction record = shortCut(action);
    return record.isValid() ? record.key : QString();
}

int ShortCuts::commandModifier()
{
    return Qt::CTRL;
}
