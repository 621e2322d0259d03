#pragma once

#include "browser/devicestore.h"
#include "data/customfielddata.h"

namespace AssetIO {

//! The read of a card's clips' sidecar files through the template's mapping for
//! the card's metadata format, for a worker: it writes what a clip's sidecar
//! holds onto the clip's record. Empty when the card has no sidecar metadata or
//! the template no such mapping; a clip without a sidecar file or a failed
//! import leaves the record as the card gave it (nothing to write), with debug
//! lines only. Asked on the window's thread, where the template lives.
DeviceStore::SidecarRead importCardSidecar(const StructurePtr &card, const QList<Kelm::CustomMetaDataFieldData> &fields);
//! Hands importCardSidecar to the card store.
void registerCardSidecarImport();

} // namespace AssetIO
