#pragma once

#include "assets/clip.h"
#include "data/customfielddata.h"

class Device;

namespace AssetIO {

//! Reads a card clip's sidecar file through the template's mapping for the
//! card's metadata format and writes what it found onto the live clip. A card
//! without sidecar metadata, a template without such a mapping, a clip
//! without a sidecar file or a failed import leave the clip as the card gave
//! it, with debug lines only.
void importCardSidecar(const Kelm::ClipPtr &clip, Device *device, const QList<Kelm::CustomMetaDataFieldData> &fields);
//! Hands importCardSidecar to the card store.
void registerCardSidecarImport();

} // namespace AssetIO
