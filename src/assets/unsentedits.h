#pragma once

#include "assets/asset.h"
#include "assets/unsenteditrecords.h"

#include <QVariantList>
#include <QVariantMap>

namespace Kelm {

//! The edits of live clips and of sequence entries that the metadata service has
//! not stored, gathered as journal items (unsenteditrecords.h), and their return
//! in a later run.
namespace UnsentEdits {

//! One item per clip of \a clips whose edits are unsent, then one per
//! sequence-entry send still on its way; oldest first.
QVariantList collect(const ClipPtrList &clips);

//! Hands the edits of an earlier run back: each clip's become the unsent edits of
//! its live clip (made, unloaded, when there is none; a field this run has
//! marked keeps its newer value) and are sent on the register's thread in their
//! order, before the edits made after this call; each sequence entry's is sent
//! as this run's mode-1 changes are. Items that cannot be read are skipped with a
//! warning. Returns the clips that now carry edits, for the caller to hold
//! until the service has stored them.
ClipPtrList restore(const QVariantList &items);

} // namespace UnsentEdits
} // namespace Kelm
