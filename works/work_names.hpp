#pragma once

#include <string>
#include <string_view>

// Names of work folders.
namespace cantora::works {

inline constexpr std::string_view kUntitledWork = "Untitled Work";

// The folder name for a work title (already in NFC): the download-name rules (letters and digits of
// every script kept, controls and reordering marks removed, no leading dots, at most 255 bytes), with
// path separators turned into "-" so a title such as "AC/DC" keeps both halves. A title with nothing
// usable gives "Untitled Work".
std::string folderNameForTitle(std::string_view title);

// The n-th alternative when the name is taken: "Chakrulo", "Chakrulo (1)", … A dot in a title is no
// extension, so the number always goes at the end.
std::string numberedFolderName(std::string_view folderName, unsigned n);

// Whether the page's work identifier names a plain child of the works root: not empty, no "/", not
// "." or "..", no NUL. Whether it exists is the caller's question.
bool isPlainWorkId(std::string_view workId);

} // namespace cantora::works
