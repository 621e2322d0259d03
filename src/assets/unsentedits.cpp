/*
 * Gathers unsent edits of clips and sequence entries into a list of items, and hands such a list
 * back to the live objects. On the way back, sequence entries are sent straight from the loop,
 * while clips first take their edits and are then updated together in one job posted to the
 * register.
 */
#include "assets/unsentedits.h"

#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/sequenceentry.h"
#include "assets/unsenteditrecords.h"
#include "data/clipdata.h"
#include "data/sequenceentrydata.h"

#include <QDebug>

namespace Kelm::UnsentEdits {

QVariantList collect(const ClipPtrList &clips)
{
    QVariantList items;
    for (const ClipPtr &clip : clips) {
        const QVariantMap item = clipItem(clip->unsentEdits());
        if (!item.isEmpty())
            items.append(item);
    }
    for (const SequenceEntryData &record : SequenceEntry::unsentSends()) {
        const QVariantMap item = sequenceEntryItem(record);
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

ClipPtrList restore(const QVariantList &items)
{
    AssetRegister *reg = AssetRegister::instance();
    // Without a register nothing is restored, sequence entries included.
    if (!reg)
        return {};
    ClipPtrList held;
    for (const QVariant &value : items) {
        const QVariantMap item = value.toMap();
        if (isSequenceEntryItem(item)) {
            SequenceEntryData record;
            if (sequenceEntryFromItem(item, &record))
                SequenceEntry::sendEarlier(record);
            continue;
        }
        ClipData edits;
        if (!clipFromItem(item, &edits))
            continue;
        bool created = false;
        const ClipPtr clip = reg->findOrCreateClip(edits.clipID(), created);
        if (!clip || !clip->takeEarlierEdits(edits)) {
            qWarning() << "UnsentEdits: clip" << edits.clipID() << "is no longer the clip its edits were made on;"
                       << "they are skipped";
            continue;
        }
        // Two items may name the same clip; it is held and updated once.
        if (!held.contains(clip))
            held.append(clip);
    }
    if (!held.isEmpty()) {
        // Behind nothing the user did since: the write-back thread runs its jobs
        // and passes in turn.
        reg->post([held] {
            // The job has its own copy of the list, so the caller may drop the returned one before
            // it runs.
            for (const ClipPtr &clip : held)
                clip->updateNow();
        });
    }
    return held;
}

} // namespace Kelm::UnsentEdits
