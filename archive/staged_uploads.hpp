#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Files the page sends in pieces (a browser take larger than one bridge call may carry), kept in a
// private folder until a package takes them.
namespace cantora::archive {

class StagedUploads {
  public:
    // The folder is created in `parent` with the first upload and removed with this object.
    explicit StagedUploads(std::filesystem::path parent);
    ~StagedUploads();
    StagedUploads(const StagedUploads&) = delete;
    StagedUploads& operator=(const StagedUploads&) = delete;

    // Appends `bytes` to the upload `id`, or to a new one when `id` is empty; answers its identifier.
    // Errors: "Unknown upload: <id>" or the file system's text.
    std::expected<std::string, std::string> append(const std::string& id, std::string_view bytes);
    std::optional<std::filesystem::path> pathOf(const std::string& id) const;
    // Removes the upload's file; an unknown identifier is ignored.
    void discard(const std::string& id);

  private:
    std::expected<std::filesystem::path, std::string> folder();

    mutable std::mutex mutex_;
    std::filesystem::path parent_;
    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> files_;
    std::uint64_t next_ = 1;
};

} // namespace cantora::archive
