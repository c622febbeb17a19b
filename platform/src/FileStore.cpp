#include <platform/FileStore.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace platform {

namespace {

bool writeAll(int descriptor, const std::string& contents)
{
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = write(descriptor, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

constexpr const char* kTemporaryInfix = ".tmp-";

std::string temporaryNameFor(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return path + kTemporaryInfix + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

std::string resolvedFilePath(const std::string& path)
{
    // Links are followed one by one, so one whose file does not exist yet still leads there;
    // the bound ends a loop of links.
    constexpr int kMostLinks = 40;
    std::filesystem::path file(path);
    std::error_code error;
    for (int links = 0; links < kMostLinks && std::filesystem::is_symlink(file, error); ++links) {
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error)
            break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    char resolved[PATH_MAX];
    return realpath(file.c_str(), resolved) ? std::string(resolved) : file.string();
}

FileLock::FileLock(const std::string& lockPath, bool exclusive, LockFile lockFile)
    : path(lockPath)
    , removeOnRelease(exclusive && lockFile == LockFile::RemovedOnRelease)
{
    // A holder that removes the file may do so while this one waits for it: the lock then
    // belongs to a file without a name, and the one now under the name is taken instead.
    while (!lockTheNamedFile(exclusive) && descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

// False with an open descriptor when the locked file is no longer the one under the name.
bool FileLock::lockTheNamedFile(bool exclusive)
{
    descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    int result;
    do
        result = flock(descriptor, exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(descriptor);
        descriptor = -1;
        return false;
    }
    struct stat held {}, named {};
    if (removeOnRelease && (fstat(descriptor, &held) != 0 || stat(path.c_str(), &named) != 0 ||
                            held.st_dev != named.st_dev || held.st_ino != named.st_ino))
        return false;
    locked = true;
    return true;
}

FileLock::~FileLock()
{
    if (descriptor < 0)
        return;
    if (locked && removeOnRelease)
        unlink(path.c_str());
    close(descriptor);
}

ReadResult readWholeFile(const std::string& path, std::string& contents)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    contents.clear();
    char buffer[65536];
    ReadResult result = ReadResult::Read;
    while (true) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result = ReadResult::Failed;
        if (got <= 0)
            break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    return result;
}

namespace {

// Flushes the new file to disk and gives it the old file's permissions.
bool finishNewFile(const std::string& temporary, const std::string& target)
{
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat existing {};
    bool finished = true;
    if (stat(target.c_str(), &existing) == 0)
        finished = fchmod(descriptor, existing.st_mode & 07777) == 0;
    finished = finished && fsync(descriptor) == 0;
    return close(descriptor) == 0 && finished;
}

}  // namespace

bool replaceFileWith(const std::string& path, const std::function<bool(const std::string& newFile)>& writeNew,
                     const std::function<bool()>& beforeReplace)
{
    const std::string target = resolvedFilePath(path);
    const std::string temporary = temporaryNameFor(target);
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    close(descriptor);
    if (!writeNew(temporary) || !finishNewFile(temporary, target)) {
        unlink(temporary.c_str());
        return false;
    }
    if (beforeReplace && !beforeReplace()) {
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool replaceFile(const std::string& path, const std::string& contents, const std::function<bool()>& beforeReplace)
{
    const auto writeContents = [&contents](const std::string& newFile) {
        const int descriptor = open(newFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        const bool written = writeAll(descriptor, contents);
        return close(descriptor) == 0 && written;
    };
    return replaceFileWith(path, writeContents, beforeReplace);
}

namespace {

// Reads the digits at `at` as a number, which stops growing past the largest process id;
// false when there are none.
bool readDigits(const std::string& name, size_t& at, long long& number)
{
    const size_t start = at;
    number = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])); ++at)
        number = std::min<long long>(number * 10 + (name[at] - '0'), static_cast<long long>(INT_MAX) + 1);
    return at > start;
}

// The process that wrote `name`, when it is a new file that temporaryNameFor made for
// `fileName` ("<file>.tmp-<pid>-<n>") or a file its writer made beside it
// ("<file>.tmp-<pid>-<n>.<letters or digits>").
std::optional<long long> writerOf(const std::string& name, const std::string& fileName)
{
    const std::string prefix = fileName + kTemporaryInfix;
    size_t at = prefix.size();
    long long writer = 0;
    long long count = 0;
    if (name.compare(0, at, prefix) != 0 || !readDigits(name, at, writer) || at >= name.size() || name[at] != '-' ||
        !readDigits(name, ++at, count))
        return std::nullopt;
    if (at == name.size())
        return writer;
    const std::string sideSuffix = name.substr(at);
    if (sideSuffix.size() > 1 && sideSuffix[0] == '.' &&
        std::all_of(sideSuffix.begin() + 1, sideSuffix.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
        return writer;
    return std::nullopt;
}

// Only an id that no process has now is known to be gone: a process that took over the id
// of a dead writer keeps that writer's files.
bool processIsGone(long long id)
{
    if (id > INT_MAX)
        return true;
    return kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

}  // namespace

void removeStaleReplacements(const std::string& path)
{
    const std::filesystem::path target(resolvedFilePath(path));
    const std::string fileName = target.filename().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        const std::optional<long long> writer = writerOf(entry.path().filename().string(), fileName);
        if (writer && processIsGone(*writer))
            std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace platform
