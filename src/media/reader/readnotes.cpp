#include "media/reader/readnotes.h"

namespace Media {

namespace {
thread_local ReadNotes *innermostReadNotes = nullptr;
// A file with many streams of one refused kind tells it once per kind, and a
// hostile file cannot grow the text without bound.
constexpr int MaxReadNotes = 8;
} // namespace

ReadNotes::ReadNotes() : m_outer(innermostReadNotes)
{
    innermostReadNotes = this;
}

ReadNotes::~ReadNotes()
{
    innermostReadNotes = m_outer;
}

QString ReadNotes::text() const
{
    return m_notes.join(QStringLiteral("; "));
}

void ReadNotes::note(const QString &text)
{
    ReadNotes *record = innermostReadNotes;
    if (!record || text.isEmpty() || record->m_notes.contains(text) || record->m_notes.size() >= MaxReadNotes)
        return;
    record->m_notes.append(text);
}

} // namespace Media
