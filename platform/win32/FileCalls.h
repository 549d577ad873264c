// The few Windows file and process calls the savers use: a new file created exclusively,
// written, flushed to the disk and moved over its target with write-through.
#pragma once
#include "d3d8/d3d8types.h"

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// Never follows a symbolic link at the name: with CREATE_NEW a link there is "file exists".
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// Returns once the move is on the disk (the folder is flushed too).
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;

// Only CREATE_NEW with GENERIC_WRITE is supported; the file is made with the default
// permissions of a new file. INVALID_HANDLE_VALUE on failure (GetLastError says why).
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL WriteFile(HANDLE file, const void* bytes, DWORD size, DWORD* written, void* overlapped);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(const char* name);
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
DWORD GetLastError();
DWORD GetCurrentProcessId();
// Null when no process of that id runs (a process of another user still counts).
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
