#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

namespace Media {

//! A camera maker's decoding library loaded at run time. The library is only
//! ever taken from an absolute folder that the user configured: never from
//! the working directory, a relative path or the loader's search path, so a
//! file dropped beside a clip or in the current folder cannot be run.
class SdkLibrary
{
public:
    //! One entry point: its exported name and where its address goes.
    struct Symbol
    {
        const char *name;
        void **address;
    };

    SdkLibrary() = default;
    ~SdkLibrary();
    SdkLibrary(const SdkLibrary &) = delete;
    SdkLibrary &operator=(const SdkLibrary &) = delete;

    //! Loads `fileName` from `folder` and resolves every symbol. False, with
    //! errorString() set and nothing left loaded, when the folder is empty or
    //! relative, the file is missing, the loader refuses it or an entry point
    //! is missing.
    bool load(const QString &folder, const QString &fileName, std::initializer_list<Symbol> symbols);
    void unload();
    bool isLoaded() const { return m_handle != nullptr; }

    //! Shared use of the library by several holders: the first acquire loads
    //! it and runs `start` (a false answer unloads it again and fails), later
    //! ones only count; the last release runs `stop` and unloads it. The
    //! caller serialises these calls.
    bool acquire(const QString &folder, const QString &fileName, std::initializer_list<Symbol> symbols,
                 const std::function<bool()> &start);
    void release(const std::function<void()> &stop);
    int users() const { return m_users; }
    QString errorString() const { return m_error; }
    //! The file that was loaded.
    QString path() const { return m_path; }

    //! A text from a library call that copies it NUL-terminated into a
    //! buffer (cut to fit) and answers its whole length, or -1 when it fails.
    //! A text longer than 64 KiB is cut with a warning naming `what`.
    static QString readText(const std::function<qint64(char *buffer, qint64 size)> &call, const char *what);

private:
    void *m_handle = nullptr;
    qint32 m_users = 0;
    QString m_path;
    QString m_error;
};

} // namespace Media
