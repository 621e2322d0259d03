/*
 * Gives names to two-byte tags so that code asks a LocalSet for an item by name instead of by
 * number. The constants are plain compile-time values grouped by the kind of set they occur in,
 * and nothing here reads a file. The braces make the compiler refuse a number that does not fit in
 * 16 bits.
 */
#pragma once

#include "media/reader/mxf/localtag.h"

// The fixed local tags of the SMPTE 377M items the reader reads.
namespace Mxf {
namespace Tags {

// Stands outside the groups because sets of many kinds carry it.
constexpr LocalTag InstanceUid{0x3C0A};
// Structural components.
constexpr LocalTag DataDefinition{0x0201};
constexpr LocalTag Duration{0x0202};
constexpr LocalTag StructuralComponents{0x1001};
constexpr LocalTag SourcePackageId{0x1101};
constexpr LocalTag SourceTrackId{0x1102};
constexpr LocalTag StartPosition{0x1201};
constexpr LocalTag StartTimecode{0x1501};
constexpr LocalTag RoundedTimecodeBase{0x1502};
constexpr LocalTag DropFrame{0x1503};
// Tracks.
constexpr LocalTag TrackId{0x4801};
constexpr LocalTag TrackName{0x4802};
constexpr LocalTag TrackSequence{0x4803};
constexpr LocalTag TrackNumber{0x4804};
constexpr LocalTag Origin{0x4B02};
// Packages.
constexpr LocalTag PackageUid{0x4401};
constexpr LocalTag PackageName{0x4402};
constexpr LocalTag PackageTracks{0x4403};
// Modification comes before creation in the numbering; both are dates, so a mix-up would still
// read without an error.
constexpr LocalTag PackageModifiedDate{0x4404};
constexpr LocalTag PackageCreationDate{0x4405};
constexpr LocalTag LinkedPackageUid{0x2701};
// Tagged values.
constexpr LocalTag TaggedValueName{0x5001};
constexpr LocalTag TaggedValueValue{0x5003};
// Essence descriptors.
constexpr LocalTag SampleRate{0x3001};
constexpr LocalTag ContainerDuration{0x3002};
constexpr LocalTag PictureEssenceCoding{0x3201};
// Height has the lower tag and width the next one, in the stored, sampled and display pairs alike:
// 0x3202 and 0x3203, 0x3204 and 0x3205, 0x3208 and 0x3209. Swapping a pair would compile and
// exchange the sides of the picture.
constexpr LocalTag StoredHeight{0x3202};
constexpr LocalTag StoredWidth{0x3203};
constexpr LocalTag SampledHeight{0x3204};
constexpr LocalTag SampledWidth{0x3205};
constexpr LocalTag SampledXOffset{0x3206};
constexpr LocalTag SampledYOffset{0x3207};
constexpr LocalTag DisplayHeight{0x3208};
constexpr LocalTag DisplayWidth{0x3209};
constexpr LocalTag DisplayXOffset{0x320A};
constexpr LocalTag DisplayYOffset{0x320B};
constexpr LocalTag FrameLayout{0x320C};
constexpr LocalTag VideoLineMap{0x320D};
constexpr LocalTag AspectRatio{0x320E};
constexpr LocalTag ComponentDepth{0x3301};
constexpr LocalTag HorizontalSubsampling{0x3302};
constexpr LocalTag BlackRefLevel{0x3304};
constexpr LocalTag WhiteRefLevel{0x3305};
constexpr LocalTag ColorRange{0x3306};
constexpr LocalTag VerticalSubsampling{0x3308};
constexpr LocalTag QuantizationBits{0x3D01};
constexpr LocalTag Locked{0x3D02};
constexpr LocalTag AudioSamplingRate{0x3D03};
constexpr LocalTag AudioRefLevel{0x3D04};
constexpr LocalTag ElectroSpatialFormulation{0x3D05};
constexpr LocalTag ChannelCount{0x3D07};
constexpr LocalTag AvgBps{0x3D09};
constexpr LocalTag BlockAlign{0x3D0A};
constexpr LocalTag DialNorm{0x3D0C};
// Index table segments.
constexpr LocalTag EditUnitByteCount{0x3F05};
constexpr LocalTag IndexSid{0x3F06};
constexpr LocalTag BodySid{0x3F07};
constexpr LocalTag DeltaEntryArray{0x3F09};
// The length of an entry depends on the slice count, which LocalSet::indexEntryArray therefore
// takes as an argument.
constexpr LocalTag IndexEntryArray{0x3F0A};
constexpr LocalTag IndexEditRate{0x3F0B};
constexpr LocalTag IndexStartPosition{0x3F0C};
constexpr LocalTag IndexDuration{0x3F0D};
// A private item read by this fixed tag, not through the primer.
constexpr LocalTag ExtraEssenceOffset{0xFFF3};

} // namespace Tags
} // namespace Mxf
