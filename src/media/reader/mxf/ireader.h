#pragma once

namespace Mxf {

struct IPackage;

//! Operational pattern codes.
enum OperationalPattern { UnknownPattern = 0, OpAtom = 1, Op1a = 2, Op1b = 3, OpSonyCustom = 4 };

//! What the system asks of one MXF file's metadata.
class IReader
{
public:
    virtual ~IReader();
    virtual IPackage *materialPackage() const = 0;
    //! The source package the essence belongs to.
    virtual IPackage *filePackage() const = 0;
    //! The one other source package (the physical source), or null.
    virtual IPackage *otherSourcePackage() const = 0;
    virtual int operationalPattern() = 0;
    virtual bool hasVideoDescriptor() const = 0;
    virtual bool hasAudioDescriptor() const = 0;
    virtual bool hasDataDescriptor() const = 0;
};

} // namespace Mxf
