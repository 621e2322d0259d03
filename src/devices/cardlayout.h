#pragma once

#include "data/importexportformat.h"
#include "util/filetype.h"

#include <QStringList>

#include <optional>

//! What a card format whose clips lie in one folder tree is made of: how it is
//! recognised, where its clips are, what makes it valid and how files group
//! into clips. One row per format; CardStructure and CardDeviceType walk them.
struct CardLayout
{
    enum class Assets {
        //! Each media file in the video folder is one clip.
        OneClipPerFile,
        //! All files of one folder matching the filter form one clip, spanned
        //! across them in name order when there are several.
        OneClipPerFolder,
        //! A video file "<stem>V.MXF" and the MXF files starting with its stem.
        VideoWithStemAudio,
    };
    enum class SidecarFile { None, JvcInfoFolder, OnlyXmlInFolder };
    enum class ValidFrom { VideoFiles, VideoFolder, Root };

    const char *typeName;
    //! Translated in the context "Device".
    const char *format;
    //! Folder steps from the root that must be entered; a step starting with "?"
    //! is entered only when it exists.
    QStringList recognisePath;
    //! Further folders the root must have.
    QStringList requiredFolders;
    //! After entering recognisePath: a sub-folder matching this must exist.
    QString recogniseSubfolder;
    //! Recognition also needs the validity test to pass on the entered folder.
    bool recogniseByValidity;
    //! Entered from the root as far as each step exists ("a/b" is one step).
    QStringList videoPath;
    QStringList videoFilters;
    Util::FileType (*fileType)();
    ValidFrom validFrom;
    //! Folder patterns entered level by level from validFrom; the last level
    //! must hold a file matching validFiles.
    QStringList validLevels;
    QStringList validFiles;
    Assets assets;
    SidecarFile sidecar;
    std::optional<AssetIO::ImportExportFormat> importFormat;
    //! Debug line written when a folder is recognised as this layout.
    const char *recognisedNote = nullptr;
};
