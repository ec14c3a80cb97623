// Puts a string table in place for one test's scope and restores the previous one after it.
#pragma once

#include "platform/StringTable.h"

class ScopedTable
{
public:
    explicit ScopedTable(const StringTable* table)
        : m_previous(SetStringTable(table))
    {}
    ~ScopedTable() { SetStringTable(m_previous); }
    ScopedTable(const ScopedTable&) = delete;
    ScopedTable& operator=(const ScopedTable&) = delete;

private:
    const StringTable* m_previous;
};
