#include "works/work_names.hpp"

#include "common/download_names.hpp"

namespace cantora::works {

std::string folderNameForTitle(std::string_view title) {
    std::string text{title};
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = '-';
    // A folder has no extension: a stand-in one keeps every dot of the title in the name part, and the
    // name part is what gets shortened to fit.
    std::string name = downloads::safeFileName(text + ".x");
    if (!name.ends_with(".x"))
        return std::string{kUntitledWork};
    name.resize(name.size() - 2);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name.empty() ? std::string{kUntitledWork} : name;
}

std::string numberedFolderName(std::string_view folderName, unsigned n) {
    // The extension slot keeps the number at the very end, even after a dot in the title.
    std::string numbered = downloads::numberedName(std::string{folderName} + ".x", n);
    return numbered.substr(0, numbered.size() - 2);
}

bool isPlainWorkId(std::string_view workId) {
    return !workId.empty() && workId != "." && workId != ".." && workId.find('/') == std::string_view::npos &&
           workId.find('\0') == std::string_view::npos;
}

} // namespace cantora::works
