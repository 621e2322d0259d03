#pragma once

#include <QByteArray>
#include <QString>


//! The process-wide frame of the FCP interchange: the version in use, its one
//! writer, and the temporary files that drags carry. Everything here runs on
//! the GUI thread.
namespace NLE::FCP {

struct FCPClipData;
struct FCPFolderData;
struct FCPMultiClipData;
struct FCPMultiClipSequenceData;
struct FCPSequenceData;

class IInterchangeFormat;

//! The editing-system type whose xmeml flavour is the Premiere one.
constexpr int premiereNleType = 8;

int version();
//! Stores the version and replaces the writer at once.
void setVersion(int version);
//! The writer in use (made for version 10 on first use); with a version, a new
//! writer for it. Null for a version no writer serves.
IInterchangeFormat *interchangeFormat(const int *version = nullptr);
//! A new writer for the FCP version and editing-system type: the Premiere
//! xmeml writer for the Premiere type whatever the version, else the writer of
//! the version; null for a version no writer serves.
IInterchangeFormat *createInterchangeFormat(int version, int nleType);
//! The "version" attribute of xmeml documents for the current FCP version.
int xmemlVersion();

//! Each writes its record's document into a new file of the run's private
//! folder and gives its absolute path; an empty path means nothing was written.
QString writeClipFile(const FCPClipData &clip);
QString writeMulticlipFile(const FCPMultiClipData &multiclip);
QString writeSequenceFile(const FCPSequenceData &sequence);
QString writeProjectFile(const FCPFolderData &folder);
QString writeMulticlipSequenceFile(const FCPMultiClipSequenceData &sequence);
QString writeTemporaryFile(const QString &name, const QByteArray &document);
void removeTemporaryFiles();

//! The private 0700 folder of this run's drag files, made on first use; empty
//! when it cannot be made.
QString temporaryFolder();

//! The "pathurl" text of the clip's media file.
QString pathUrl(const FCPClipData &clip);
QString fileId(const FCPClipData &clip);
QString masterClipId(const FCPClipData &clip);

//! Switches a version-10 run to the FCP 7 writer while one Premiere-style
//! record is written, and back afterwards.
class LegacyVersionScope
{
public:
    explicit LegacyVersionScope(const FCPClipData &clip);
    explicit LegacyVersionScope(const FCPMultiClipData &multiclip);
    explicit LegacyVersionScope(const FCPSequenceData &sequence);
    explicit LegacyVersionScope(const FCPMultiClipSequenceData &sequence);
    explicit LegacyVersionScope(const FCPFolderData &folder);
    ~LegacyVersionScope();
    LegacyVersionScope(const LegacyVersionScope &) = delete;
    LegacyVersionScope &operator=(const LegacyVersionScope &) = delete;

    static bool isPremiereStyle(const FCPClipData &clip);
    static bool isPremiereStyle(const FCPMultiClipData &multiclip);
    static bool isPremiereStyle(const FCPSequenceData &sequence);
    static bool isPremiereStyle(const FCPMultiClipSequenceData &sequence);
    static bool isPremiereStyle(const FCPFolderData &folder);

private:
    void enter(bool premiereStyle);

    bool m_switched = false;
};

} // namespace NLE::FCP

namespace NLE {

//! Writes AAF bytes from the metadata server into a new file of the run's
//! private folder; an empty path means nothing was written.
QString createAaf(const QString &name, const QByteArray &bytes);
void removeTemporaryAafFiles();

} // namespace NLE
