#pragma once

#include <QByteArray>
#include <QList>

namespace TestSupport
{

//! Wide forms of a real MXF file: the same essence and packages with many
//! more sets or partitions beside them, none of which changes what the file
//! holds. The reader's cost must follow the file's size on these, as it does
//! on deep ones.
namespace WideMxf
{

//! The file with `sets` (KLV packets) placed right after the header
//! partition's primer pack; every partition offset after it (packs and
//! random index pack) moves with them, and so does the header byte count.
//! Empty when the file has no header partition followed by a primer.
QByteArray withSetsAfterPrimer(const QByteArray &file, const QByteArray &sets);

//! The file with `count` empty body partitions (no metadata, index or
//! essence) between its last partition and its footer, chained through their
//! previous-partition offsets. Empty when the file has no footer partition.
QByteArray withEmptyPartitionsBeforeFooter(const QByteArray &file, int count);

//! The file with `bodyOffsets.size()` body partitions between its last
//! partition and its footer, chained as above, each of body SID 1 with the
//! body offset of its place in the list and a one-byte picture element.
//! Empty when the file has no footer partition.
QByteArray withEssencePartitionsBeforeFooter(const QByteArray &file, const QList<quint64> &bodyOffsets);

//! Source clips read before any package and sequences that list them: the
//! clips first, `clips` of them, then `sequences` sequences each listing an
//! equal share of the clips (in the clips' order). No track names the
//! sequences, so they stay aside with their clips.
QByteArray strayComponents(int clips, int sequences);

//! `packages` source packages whose source clip and timecode component come
//! between the package and its track (so the reader attaches them only once
//! the partition is read), after `straySequences` sequences that no track
//! names, each listing `componentsEach` components that no file holds.
QByteArray componentsAheadOfTracks(int packages, int straySequences, int componentsEach);

QByteArray be32(quint32 v);
QByteArray be64(quint64 v);
//! A KLV packet with a four-byte BER length.
QByteArray klv(const QByteArray &key, const QByteArray &value);
//! One header-metadata set: `kind` is the last byte but one of its key
//! (0x11 source clip, 0x0F sequence, 0x14 timecode component, 0x37 source
//! package, 0x3B track), `items` its local set.
QByteArray set(quint8 kind, const QByteArray &items);
//! A local set item: two-byte tag, two-byte length, value.
QByteArray item(quint16 tag, const QByteArray &value);
//! A batch of 16-byte UIDs.
QByteArray batch(const QList<QByteArray> &uids);

//! The instance UID the sets above give the n-th set of a kind (a letter
//! per kind: 'c' clip, 's' sequence, 'k' timecode, 'p' package, 't' track,
//! 'z' a component nothing holds).
QByteArray uid(char kind, int n);

} // namespace WideMxf

} // namespace TestSupport
