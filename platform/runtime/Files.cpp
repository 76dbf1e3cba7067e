/*
 * Carries out the platform's file and folder calls with POSIX calls, turning each path into a host
 * path with platform::HostPath first. An open file becomes a FileObject and a folder search
 * becomes a SearchObject, each registered in the kernel handle table; later calls find them with
 * LookupHandleAs, which sets ERROR_INVALID_HANDLE for an unknown handle or one of another kind.
 * Failures go through SetLastError, with errno translated by ErrorFromErrno.
 */
#include "platform/runtime/Files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/runtime/Handles.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Threads.h"

namespace {

// Translates a host errno into the platform's error code. Any value not listed becomes
// ERROR_INVALID_PARAMETER, and EISDIR counts as a denied access.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Owns one host descriptor, which is closed when the last shared reference goes; that can be after
// CloseHandle if another call still holds the object.
class FileObject : public platform::KernelObject {
public:
    explicit FileObject(int fd) : fd(fd) {}
    ~FileObject() override { ::close(fd); }
    const int fd;
};

struct FoundEntry {
    std::u16string name;
    DWORD attributes;
    uint64_t size;
};

// Holds a search's results, read in order; next is the index of the entry that the following
// FindNextFileW returns.
class SearchObject : public platform::KernelObject {
public:
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

// "*" matches any run of units, "?" any one unit.
bool Matches(const char16_t* pattern, const char16_t* name) {
    // A run of stars is skipped, then the rest of the pattern is tried against each later position
    // of the name. So "a*c" against "abxc" tries "c" against "bxc", "xc" and "c", and succeeds on
    // the last. A trailing star matches anything, including nothing.
    while (*pattern) {
        if (*pattern == u'*') {
            while (*pattern == u'*') ++pattern;
            if (!*pattern) return true;
            for (; *name; ++name)
                if (Matches(pattern, name)) return true;
            return false;
        }
        if (!*name || (*pattern != u'?' && *pattern != *name)) return false;
        ++pattern;
        ++name;
    }
    return *name == 0;
}

// A folder without the owner's write bit gives 0x11 (directory and read-only). A writable plain
// file has no bits, so it reports FILE_ATTRIBUTE_NORMAL (0x80) alone.
DWORD AttributesOf(const struct stat& info) {
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : DWORD(FILE_ATTRIBUTE_NORMAL);
}

// The 64-bit size is split into a high and a low word: 5 GiB gives high 1 and low 1 GiB. Names
// longer than MAX_PATH - 1 units are cut there, so the terminator always fits.
void Fill(const FoundEntry& entry, LPWIN32_FIND_DATAW data) {
    data->dwFileAttributes = entry.attributes;
    data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(entry.size);
    size_t length = entry.name.size() < MAX_PATH - 1 ? entry.name.size() : MAX_PATH - 1;
    entry.name.copy(data->cFileName, length);
    data->cFileName[length] = 0;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void*, DWORD creation, DWORD, HANDLE) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host = platform::HostPath(path);
    struct stat info;
    // The host would open a folder read-only without error, so a folder is refused here with
    // ERROR_ACCESS_DENIED before open is tried.
    if (::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        // EEXIST here comes from CREATE_NEW's O_EXCL. It is reported as ERROR_FILE_EXISTS, not the
        // ERROR_ALREADY_EXISTS that ErrorFromErrno would give.
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    return platform::RegisterHandle(std::make_shared<FileObject>(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, void*) {
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (read) *read = 0;
    if (!object) return FALSE;
    DWORD done = 0;
    // The host may return fewer bytes than asked for. The loop keeps reading until count bytes are
    // in or the file ends, and retries an interrupted read.
    while (done < count) {
        ssize_t got = ::read(object->fd, static_cast<char*>(buffer) + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail(ErrorFromErrno(errno));
        if (got == 0) break;  // end of file: a short read, not an error
        done += static_cast<DWORD>(got);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, void*) {
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (written) *written = 0;
    if (!object) return FALSE;
    DWORD done = 0;
    while (done < count) {
        ssize_t put = ::write(object->fd, static_cast<const char*>(buffer) + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        // A write that takes no bytes would loop forever, so it ends the call as
        // ERROR_ACCESS_DENIED.
        if (put <= 0) return Fail(put < 0 ? ErrorFromErrno(errno) : ERROR_ACCESS_DENIED);
        done += static_cast<DWORD>(put);
    }
    if (written) *written = done;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    auto object = platform::LookupHandleAs<FileObject>(file);
    struct stat info;
    if (!object || ::fstat(object->fd, &info) != 0) return INVALID_FILE_SIZE;
    uint64_t size = static_cast<uint64_t>(info.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // Clearing the last error lets a caller tell a real low word of 0xFFFFFFFF from
    // INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    auto object = platform::LookupHandleAs<FileObject>(file);
    // Checking method first keeps the whence lookup inside its three entries.
    if (!object || method > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high word, the low word is taken unsigned, so high 0 and distance -1 give 4294967295,
    // not -1. Without a high word, distance is sign-extended and can move backwards.
    int64_t offset = distanceHigh ? (int64_t(*distanceHigh) << 32) | uint32_t(distance) : int64_t(distance);
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t position = ::lseek(object->fd, offset, whence[method]);
    if (position < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(uint64_t(position) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL SetEndOfFile(HANDLE file) {
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    // The file is cut or extended to the current position, so a caller seeks there first.
    off_t position = ::lseek(object->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd, position) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) return FALSE;
    return ::fsync(object->fd) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!path) return Fail(ERROR_INVALID_PARAMETER);
    return ::unlink(platform::HostPath(path).c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
    std::string target = platform::HostPath(to);
    // Like the platform, moving never replaces an existing file.
    if (::access(target.c_str(), F_OK) == 0) return Fail(ERROR_ALREADY_EXISTS);
    return ::rename(platform::HostPath(from).c_str(), target.c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

namespace {

// The folder part of a host path ("." for a bare name).
std::string FolderOf(const std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// A rename is recorded in the folder's own data; without this it can be lost
// at a power cut even though the file's contents were flushed.
bool SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    // Any flag outside the three known bits is refused. MOVEFILE_COPY_ALLOWED is accepted, but a
    // move across volumes still fails, because EXDEV maps to ERROR_NOT_SAME_DEVICE.
    if (!from || !to || (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string source = platform::HostPath(from), target = platform::HostPath(to);
    struct stat info;
    if (::stat(target.c_str(), &info) == 0) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        // rename() would replace an empty folder; the platform never does.
        if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    }
    // rename() replaces the target atomically within one file system.
    if (::rename(source.c_str(), target.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    // The target's folder is synced first, and one sync covers both names when they share a
    // folder. A failure here is reported even though the rename has already taken place.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        std::string sourceFolder = FolderOf(source), targetFolder = FolderOf(target);
        if (!SyncFolder(targetFolder)) return Fail(ErrorFromErrno(errno));
        if (sourceFolder != targetFolder && !SyncFolder(sourceFolder)) return Fail(ErrorFromErrno(errno));
    }
    return TRUE;
}

int SHCreateDirectoryExW(void*, LPCWSTR path, void*) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return int(ERROR_INVALID_PARAMETER);
    }
    // Trailing slashes are dropped, so "a/b/" is handled as "a/b"; a lone "/" is kept.
    std::string host = platform::HostPath(path);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    struct stat info;
    if (::stat(host.c_str(), &info) == 0) {
        DWORD error = S_ISDIR(info.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
        SetLastError(error);
        return int(error);
    }
    // Make each missing folder from the top down.
    for (size_t slash = host.find('/', 1);; slash = host.find('/', slash + 1)) {
        // For "/a/b/c" the parts tried are "/a", "/a/b" and "/a/b/c". Searching from index 1 skips
        // the leading slash, so the root itself is never made.
        std::string part = slash == std::string::npos ? host : host.substr(0, slash);
        // EEXIST is accepted for a part that is already there. A file in a middle part's place
        // fails at the next mkdir with ENOTDIR, which is reported as ERROR_PATH_NOT_FOUND.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            DWORD error = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
            SetLastError(error);
            return int(error);
        }
        if (slash == std::string::npos) break;
    }
    // Confirms the last part is a folder, because a file with that name would have passed the loop
    // through EEXIST.
    if (::stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return int(ERROR_PATH_NOT_FOUND);
    }
    SetLastError(ERROR_SUCCESS);
    return int(ERROR_SUCCESS);
}

BOOL CreateDirectoryW(LPCWSTR path, void*) {
    if (!path) return Fail(ERROR_INVALID_PARAMETER);
    if (::mkdir(platform::HostPath(path).c_str(), 0755) == 0) return TRUE;
    // ENOENT means a parent folder is missing; unlike SHCreateDirectoryExW, only the last folder
    // is ever made.
    return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (!path) return Fail(ERROR_INVALID_PARAMETER);
    return ::rmdir(platform::HostPath(path).c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

DWORD GetFileAttributesW(LPCWSTR path) {
    struct stat info;
    if (!path || ::stat(platform::HostPath(path).c_str(), &info) != 0) {
        SetLastError(path ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(info);
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host = platform::HostPath(pattern);
    size_t slash = host.rfind('/');
    // For "/x" the folder is "/", not the empty string. The name pattern is everything after the
    // last slash.
    std::string folder = host.substr(0, slash == 0 ? 1 : slash);
    std::u16string namePattern = platform::WideFromUtf8(host.substr(slash + 1));

    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<SearchObject>();
    // Every matching entry is read now, in the host's directory order, which is not sorted.
    while (struct dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::u16string wide = platform::WideFromUtf8(name);
        if (!Matches(namePattern.c_str(), wide.c_str())) continue;
        struct stat info;
        // An entry that stat cannot read, such as a link to nothing, is left out.
        if (::stat((folder + "/" + name).c_str(), &info) != 0) continue;
        search->entries.push_back({wide, AttributesOf(info), static_cast<uint64_t>(info.st_size)});
    }
    ::closedir(directory);
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The first match goes out through data, and next moves to 1 before the handle is handed out.
    Fill(search->entries[search->next++], data);
    return platform::RegisterHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    auto search = platform::LookupHandleAs<SearchObject>(handle);
    if (!search || !data) return FALSE;
    if (search->next >= search->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    Fill(search->entries[search->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    // Only a search handle is closed here; any other handle fails with ERROR_INVALID_HANDLE and
    // stays open.
    if (!platform::LookupHandleAs<SearchObject>(handle)) return FALSE;
    return CloseHandle(handle);
}
