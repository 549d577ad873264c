// The one re-entrant lock of the library: the registry, the drawing and the commands.
#pragma once
#include "win32/CriticalSection.h"

extern CRITICAL_SECTION ProcessLock;

class ProcessLockGuard {
public:
    ProcessLockGuard() { EnterCriticalSection(&ProcessLock); }
    ~ProcessLockGuard() { LeaveCriticalSection(&ProcessLock); }
    ProcessLockGuard(const ProcessLockGuard&) = delete;
    ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
};
