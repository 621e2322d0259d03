// The items of the user's journal that keep clip edits and sequence-entry
// changes the metadata service has not stored: an item that reads names a clip
// (or entry) by a positive id and has marks, and the item written back from
// what was read reads again to the same ids and marks.
// fuzz-sources: assets/unsenteditrecords.cpp assets/assetrecordkey.cpp
#include "assets/unsenteditrecords.h"
#include "data/clipdata.h"
#include "data/sequenceentrydata.h"
#include "util/json.h"

#include <QByteArray>
#include <QVariantList>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QVariantMap &item)
{
    using namespace Kelm::UnsentEdits;
    if (isSequenceEntryItem(item)) {
        Kelm::SequenceEntryData record;
        if (!sequenceEntryFromItem(item, &record))
            return;
        if (record.sequenceEntryID() <= 0 || !record.isModified())
            abort();
        Kelm::SequenceEntryData back;
        if (!sequenceEntryFromItem(sequenceEntryItem(record), &back) || back.sequenceEntryID() != record.sequenceEntryID()
            || back.modifiedFields() != record.modifiedFields())
            abort();
        return;
    }
    Kelm::ClipData edits;
    if (!clipFromItem(item, &edits))
        return;
    if (edits.clipID() <= 0)
        abort();
    Kelm::ClipData back;
    if (!clipFromItem(clipItem(edits), &back) || back.clipID() != edits.clipID()
        || back.metadata().modifiedFields() != edits.metadata().modifiedFields()
        || back.capture().modifiedFields() != edits.capture().modifiedFields()
        || back.asset().modifiedFields() != edits.asset().modifiedFields())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QVariant value = Util::JSON::toVariant(text);
    for (const QVariant &item : value.toList())
        check(item.toMap());
    check(value.toMap());
    return 0;
}
