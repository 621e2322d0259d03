<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>Util::ApplicationMixin</name>
    <message>
        <source>Failed to set locale to &apos;%1&apos;</source>
        <translation>Failed to set locale to &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set text codec to &apos;%1&apos;</source>
        <translation>Failed to set text codec to &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>global</name>
    <message><source>B</source><translation>B</translation></message>
    <message><source>KB</source><translation>KB</translation></message>
    <message><source>MB</source><translation>MB</translation></message>
    <message><source>GB</source><translation>GB</translation></message>
    <message><source>TB</source><translation>TB</translation></message>
    <message><source>PB</source><translation>PB</translation></message>
    <message><source>KiB</source><translation>KiB</translation></message>
    <message><source>MiB</source><translation>MiB</translation></message>
    <message><source>GiB</source><translation>GiB</translation></message>
    <message><source>TiB</source><translation>TiB</translation></message>
    <message><source>PiB</source><translation>PiB</translation></message>
</context>
<context>
    <name>AssetBrowser</name>
    <message numerus="yes">
        <source>Search service: no answer for %n s</source>
        <translation>
            <numerusform>Search service: no answer for %n s</numerusform>
            <numerusform>Search service: no answer for %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n result(s) found</source>
        <translation>
            <numerusform>%n result found</numerusform>
            <numerusform>%n results found</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AssetDeleteWorker</name>
    <message numerus="yes">
        <source>%n Kelm proxy clip(s).
</source>
        <comment>%n number of clips (0 or more)</comment>
        <translation>
            <numerusform>%n Kelm proxy clip.
</numerusform>
            <numerusform>%n Kelm proxy clips.
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Kelm metadata entries.
</source>
        <comment>%n is number of metadata entries (0 or more)</comment>
        <translation>
            <numerusform>%n Kelm metadata entry.
</numerusform>
            <numerusform>%n Kelm metadata entries.
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Quillmere online clip(s).
</source>
        <comment>%n is number of online clips (0 or more)</comment>
        <translation>
            <numerusform>%n Quillmere online clip.
</numerusform>
            <numerusform>%n Quillmere online clips.
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Zuv Disk backup clip(s).
</source>
        <comment>%n is number of clips on Zuv disk backup (0 or more)</comment>
        <translation>
            <numerusform>%n Zuv Disk backup clip.
</numerusform>
            <numerusform>%n Zuv Disk backup clips.
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Zuv Tape backup clip(s).
</source>
        <comment>%n is number of clips on Zuv tape backup (0 or more)</comment>
        <translation>
            <numerusform>%n Zuv Tape backup clip.
</numerusform>
            <numerusform>%n Zuv Tape backup clips.
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Kelm AAF file(s).
</source>
        <comment>%n is number of AAF files (0 or more)</comment>
        <translation>
            <numerusform>%n Kelm AAF file.
</numerusform>
            <numerusform>%n Kelm AAF files.
</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AssetIO</name>
    <message numerus="yes">
        <source>Read %n log entries.</source>
        <comment>%n is number of log entries (1 or more)</comment>
        <translation>
            <numerusform>Read %n log entry.</numerusform>
            <numerusform>Read %n log entries.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Read %n marker(s).</source>
        <comment>%n is number of markers (1 or more)</comment>
        <translation>
            <numerusform>Read %n marker.</numerusform>
            <numerusform>Read %n markers.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LoggingImportDialog</name>
    <message numerus="yes">
        <source>Read %n marker(s)</source>
        <translation>
            <numerusform>Read %n marker</numerusform>
            <numerusform>Read %n markers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Read %n log entries</source>
        <translation>
            <numerusform>Read %n log entry</numerusform>
            <numerusform>Read %n log entries</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Logging::Panel</name>
    <message numerus="yes">
        <source>The server refused to delete %n entry(s): your rights do not allow it. The server keeps them, and they are shown again.</source>
        <translation>
            <numerusform>The server refused to delete %n entry: your rights do not allow it. The server keeps it, and it is shown again.</numerusform>
            <numerusform>The server refused to delete %n entries: your rights do not allow it. The server keeps them, and they are shown again.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MetaDataUpdateDialog::MetaDataUpdateDialogPrivate</name>
    <message numerus="yes">
        <source>Set the following metadata values on %n asset(s)?</source>
        <comment>%n is the number of assets (0 or more)</comment>
        <translation>
            <numerusform>Set the following metadata values on %n asset?</numerusform>
            <numerusform>Set the following metadata values on %n assets?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProjectView</name>
    <message numerus="yes">
        <source>Delete %n Item(s)</source>
        <translation>
            <numerusform>Delete %n Item</numerusform>
            <numerusform>Delete %n Items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SearchStore</name>
    <message numerus="yes">
        <source>%1
Trying again in %n s</source>
        <translation>
            <numerusform>%1
Trying again in %n s</numerusform>
            <numerusform>%1
Trying again in %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The search service failed (%1); trying again in %n second(s)</source>
        <translation>
            <numerusform>The search service failed (%1); trying again in %n second</numerusform>
            <numerusform>The search service failed (%1); trying again in %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n result(s) found</source>
        <comment>%n is number of results (0 or more)</comment>
        <translation>
            <numerusform>%n result found</numerusform>
            <numerusform>%n results found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Searching: %n result(s) so far</source>
        <translation>
            <numerusform>Searching: %n result so far</numerusform>
            <numerusform>Searching: %n results so far</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message numerus="yes">
        <source>%n log entries, markers and clip edits of an earlier session were kept for another site, or for this site before its records were made anew (or its database could not tell which): they are not sent here.
They stay on this computer in %1</source>
        <translation>
            <numerusform>%n log entry, marker or clip edit of an earlier session was kept for another site, or for this site before its records were made anew (or its database could not tell which): it is not sent here.
It stays on this computer in %1</numerusform>
            <numerusform>%n log entries, markers and clip edits of an earlier session were kept for another site, or for this site before its records were made anew (or its database could not tell which): they are not sent here.
They stay on this computer in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n log entries, markers and clip edits of an earlier session were not stored: the metadata service did not answer.
They were kept on this computer and are sent to it now.</source>
        <translation>
            <numerusform>%n log entry, marker or clip edit of an earlier session was not stored: the metadata service did not answer.
It was kept on this computer and is sent to it now.</numerusform>
            <numerusform>%n log entries, markers and clip edits of an earlier session were not stored: the metadata service did not answer.
They were kept on this computer and are sent to it now.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WriteBackStatus</name>
    <message numerus="yes">
        <source>... and %n more</source>
        <translation>
            <numerusform>... and %n more</numerusform>
            <numerusform>... and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The server refused %n change(s); they are not stored, and the window shows what the server keeps:</source>
        <translation>
            <numerusform>The server refused %n change; it is not stored, and the window shows what the server keeps:</numerusform>
            <numerusform>The server refused %n changes; they are not stored, and the window shows what the server keeps:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Entries wait for the metadata service: %n not stored yet</source>
        <translation>
            <numerusform>Entries wait for the metadata service: %n not stored yet</numerusform>
            <numerusform>Entries wait for the metadata service: %n not stored yet</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Zuv::ZuvPage</name>
    <message numerus="yes">
        <source>Restore of %n clip(s)</source>
        <comment>%n is number of clips (0 or more)</comment>
        <translation>
            <numerusform>Restore of %n clip</numerusform>
            <numerusform>Restore of %n clips</numerusform>
        </translation>
    </message>
</context>
</TS>
