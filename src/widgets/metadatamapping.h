#pragma once

namespace Kelm {

//! What the widgets read of a metadata mapping: whether it may be applied by hand,
//! whether it is enabled, and the import/export format code it is based on. The
//! metadata import and export code carries the rest of the mapping.
struct MetadataMapping
{
    bool allowManualImport = false;
    bool enabled = false;
    //! An import/export format code; -1 when unknown.
    int baseFormat = -1;
};

} // namespace Kelm
