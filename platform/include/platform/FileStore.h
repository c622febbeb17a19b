#pragma once

#include <functional>
#include <string>

#include <platform/Export.h>

namespace platform {

// An advisory lock (flock) on a separate lock file, held while the object lives. Locks
// taken through different opens exclude each other, also between threads.
class PLATFORM_EXPORT FileLock {
public:
    // Whether the lock file stays when the lock is let go. A file whose every user takes it
    // exclusively with RemovedOnRelease leaves no lock file behind (one left by a process
    // that died is taken over and removed by the next holder).
    enum class LockFile { Kept, RemovedOnRelease };

    FileLock(const std::string& lockPath, bool exclusive, LockFile lockFile = LockFile::Kept);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return locked; }

private:
    bool lockTheNamedFile(bool exclusive);

    std::string path;
    bool removeOnRelease = false;
    int descriptor = -1;
    bool locked = false;
};

enum class ReadResult { Read, Missing, Failed };

// Reads the whole file.
PLATFORM_EXPORT ReadResult readWholeFile(const std::string& path, std::string& contents);

// The file a path names, symbolic links followed (also a link whose file does not exist
// yet, which leads to where that file will be); the path as given when it names no link and
// no file. Whoever shares a file through links locks, writes and sweeps beside this one.
PLATFORM_EXPORT std::string resolvedFilePath(const std::string& path);

// Replaces the file with `contents`: writes a new file beside it, flushes it to disk and
// renames it over the old one, so the file is always either wholly old or wholly new.
// beforeReplace, when given, runs just before the rename; returning false stops there,
// removes the new file and leaves the old one. An existing file keeps its permissions; a symbolic link is followed
// (resolvedFilePath) and stays.
PLATFORM_EXPORT bool replaceFile(const std::string& path, const std::string& contents,
                                 const std::function<bool()>& beforeReplace = {});

// The same for a writer that fills the new file itself: `writeNew` gets the new file's path
// (an empty file beside the old one) and returns false when it could not write it, which
// removes the new file and leaves the old one.
PLATFORM_EXPORT bool replaceFileWith(const std::string& path,
                                     const std::function<bool(const std::string& newFile)>& writeNew,
                                     const std::function<bool()>& beforeReplace = {});

// Removes the new files that replaceFile left beside the file `path` names (links followed)
// when a writer died before its rename ("<file>.tmp-<process>-<count>"), and the files their
// writers made beside them ("<file>.tmp-<process>-<count>.<letters or digits>"), once no
// process has that process id: a running writer's files stay, and so does every other file.
PLATFORM_EXPORT void removeStaleReplacements(const std::string& path);

}  // namespace platform
