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
</TS>
