#pragma once

#include <QString>
#include <QStringList>

namespace Media {

//! Collects, for the reads this thread runs while it lives, what a reader
//! refused or left out of a file, in words a user can read ("the picture
//! encoding AVC Main is not read"): the caller that opened the file shows
//! them beside the clip, where a log line alone would leave the user with a
//! clip that vanished or plays silent. Records nest: a note goes to the
//! innermost one of its thread; with none open it goes nowhere.
class ReadNotes
{
public:
    ReadNotes();
    ~ReadNotes();
    ReadNotes(const ReadNotes &) = delete;
    ReadNotes &operator=(const ReadNotes &) = delete;

    //! The notes taken so far, each once, in the order first noted.
    QStringList notes() const { return m_notes; }
    QString text() const;

    static void note(const QString &text);

private:
    QStringList m_notes;
    ReadNotes *m_outer = nullptr;
};

} // namespace Media
