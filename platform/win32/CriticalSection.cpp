/*
 * Provides the lock through a heap-allocated recursive mutex: a thread may enter again while
 * holding it and must leave as often as it entered. Initialize comes before any Enter, and Delete
 * only once nobody holds the lock.
 */
#include "win32/CriticalSection.h"

#include <mutex>

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->impl = new std::recursive_mutex;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->impl);
    section->impl = nullptr;
}
