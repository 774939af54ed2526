#pragma once
// A temporary folder for a test, removed with everything in it when the test ends.

#include <sys/types.h>
#include <string>
#include <vector>

namespace skorvane::testing {

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space up front, so
// tests that limit the address space (RLIMIT_AS) cannot run under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceLimitsWork = false;
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif
// Their runtimes open files of their own too (the process's maps, their reports), so tests
// that leave a process a handful of descriptors cannot run under them either.
inline constexpr bool kFewDescriptorsWork = kAddressSpaceLimitsWork;

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A full disk, as far as this process can tell: writes past `bytes` fail (with EFBIG)
// while it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    unsigned long previousLimit_;
    void (*previousHandler_)(int);
};

// These take paths of any length, also deeper than PATH_MAX.
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);
std::string ReadFile(const std::string& path);
int OpenFileAnyLength(const std::string& path);
// Makes the folders `parts` one inside the other under `base`; returns the deepest's path.
std::string MakeDeepFolder(const std::string& base, const std::vector<std::string>& parts);
bool Exists(const std::string& path);
// Names in a folder, hidden ones included, sorted.
std::string ListFolder(const std::string& folder);

}  // namespace skorvane::testing
