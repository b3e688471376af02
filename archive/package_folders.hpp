#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/unique_fd.hpp"

// The hidden folders a package is built in before it gets its name. Their names are short and fixed
// whatever the title, and a folder a killed export left behind is recognised by its exact name and
// removed at the next start and before the next export.
namespace cantora::archive {

// A folder being built, locked for as long as it is held so no cleanup takes it from under the
// export (another instance of the program included).
struct BuildingFolder {
    std::filesystem::path path;
    UniqueFd lock;
};

// Creates a new hidden building folder in `parent`: ".cantora-package-" and six random characters.
std::expected<BuildingFolder, std::string> createBuildingFolder(const std::filesystem::path& parent);

// Whether `name` is exactly the name of a building folder.
bool isBuildingFolderName(const std::string& name);

// Removes the building folders in `parent` that no export holds. Other entries, symbolic links and
// plain files of that name included, stay. Answers how many were removed.
std::size_t removeLeftoverBuildingFolders(const std::filesystem::path& parent);

} // namespace cantora::archive
