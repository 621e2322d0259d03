/*
 * Holds the listed sample numbers as a sorted array without duplicates, which the binary searches
 * in contains, atOrBefore and add rely on. readNumbers brings a file's list into that form, and
 * add keeps it so when fragments bring more numbers. The two derived tables differ only in the
 * atom name they pass on.
 */
#include "media/reader/mov/syncsampletable.h"

#include "media/reader/mov/tableentries.h"

#include <algorithm>

namespace Mov {

SyncSampleTableBase::~SyncSampleTableBase() = default;

bool SyncSampleTableBase::readNumbers(Binary::Reader &reader, const char *atomName)
{
    TableEntries entries;
    if (!entries.read(reader, 4, atomName))
        return false;
    m_numbers.resize(entries.count());
    for (int i = 0; i < entries.count(); ++i)
        m_numbers[i] = entries.uint32(i, 0);
    // Sorting has to come first, as std::unique drops only equal numbers that are neighbours.
    if (!std::is_sorted(m_numbers.cbegin(), m_numbers.cend()))
        std::sort(m_numbers.begin(), m_numbers.end());
    m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end()), m_numbers.end());
    return true;
}

bool SyncSampleTableBase::contains(quint32 number) const
{
    return std::binary_search(m_numbers.cbegin(), m_numbers.cend(), number);
}

std::optional<quint32> SyncSampleTableBase::atOrBefore(quint32 number) const
{
    // With 1, 13 and 25 held, 20 gives 13 and 0 gives nothing.
    const auto after = std::upper_bound(m_numbers.cbegin(), m_numbers.cend(), number);
    if (after == m_numbers.cbegin())
        return std::nullopt;
    return *(after - 1);
}

void SyncSampleTableBase::add(quint32 number)
{
    if (m_numbers.isEmpty() || number > m_numbers.last()) {
        m_numbers.append(number);
        return;
    }
    // The number is not above the last one here, so the search cannot end past the array.
    const auto at = std::lower_bound(m_numbers.begin(), m_numbers.end(), number);
    if (*at != number)
        m_numbers.insert(at, number);
}

std::unique_ptr<SyncSampleTable> SyncSampleTable::read(Binary::Reader &reader)
{
    auto table = std::make_unique<SyncSampleTable>();
    return table->readNumbers(reader, "stss") ? std::move(table) : nullptr;
}

std::unique_ptr<PartialSyncSampleTable> PartialSyncSampleTable::read(Binary::Reader &reader)
{
    auto table = std::make_unique<PartialSyncSampleTable>();
    return table->readNumbers(reader, "stps") ? std::move(table) : nullptr;
}

} // namespace Mov
