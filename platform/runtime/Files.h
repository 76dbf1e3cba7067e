// Files and folders. Paths are written as on the handheld platform, with
// backslashes: a path that starts with a backslash is absolute ("\tmp\x"
// is /tmp/x here); any other path is relative to the program folder (see
// Modules.h), so "Sounds\sndMsg.wav" names the file beside the program.
// Forward slashes are accepted as well.
#pragma once

#include "platform/runtime/Types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Opens or creates a file; returns INVALID_HANDLE_VALUE on failure. Sharing,
// security and flags are accepted and ignored.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, void* overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
// Writes the file's data through to the disk (fsync).
BOOL FlushFileBuffers(HANDLE file);

BOOL DeleteFileW(LPCWSTR path);
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);

constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// Renames a file. With MOVEFILE_REPLACE_EXISTING an existing target is
// replaced in one step: a reader of `to` sees either the old file or the new
// one, never a mixture or nothing. With MOVEFILE_WRITE_THROUGH the folders of
// both names are flushed to the disk before the call returns, so the rename
// itself survives a power loss. Moving a file onto another volume is refused
// (ERROR_NOT_SAME_DEVICE) whatever MOVEFILE_COPY_ALLOWED says: a copy could
// not keep that promise.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes);
// Creates a folder and every missing folder above it. Returns ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS when the folder was there already, or the error of the
// folder that could not be made (ERROR_PATH_NOT_FOUND when a part of the path
// is a file, for example).
int SHCreateDirectoryExW(void* window, LPCWSTR path, void* securityAttributes);
BOOL RemoveDirectoryW(LPCWSTR path);
DWORD GetFileAttributesW(LPCWSTR path);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// Lists the entries of a folder whose names match the last part of
// `pattern` ("*" and "?" wildcards, case-sensitive), e.g. "Li\*". "." and
// ".." are never listed. Returns INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches or ERROR_PATH_NOT_FOUND when the
// folder cannot be read.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE search);
