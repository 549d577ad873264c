#include "plugin/ProcessLock.h"

CRITICAL_SECTION ProcessLock;

namespace {

// Library load and unload stand in for process attach and detach.
__attribute__((constructor)) void createProcessLock() {
    InitializeCriticalSection(&ProcessLock);
}

__attribute__((destructor)) void deleteProcessLock() {
    DeleteCriticalSection(&ProcessLock);
}

}  // namespace
