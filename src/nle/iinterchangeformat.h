#pragma once

#include <QByteArray>
#include <QString>


namespace NLE::FCP {

struct FCPClipData;
struct FCPFolderData;
struct FCPMultiClipData;
struct FCPMultiClipSequenceData;
struct FCPSequenceData;

//! A writer of interchange documents: UTF-8 XML with its declaration, or an
//! empty array when the record cannot be written.
class IInterchangeFormat
{
public:
    virtual ~IInterchangeFormat() = default;
    virtual QByteArray clipDocument(const FCPClipData &clip) const = 0;
    virtual QByteArray multiclipDocument(const FCPMultiClipData &multiclip) const = 0;
    virtual QByteArray sequenceDocument(const FCPSequenceData &sequence) const = 0;
    virtual QByteArray projectDocument(const FCPFolderData &folder) const = 0;
    virtual QByteArray multiclipSequenceDocument(const FCPMultiClipSequenceData &sequence) const = 0;
    //! The suffix of a file holding this writer's documents ("xml", "fcpxml").
    virtual QString fileSuffix() const = 0;
};

} // namespace NLE::FCP
