#include "shell/policies/app_origin.hpp"

#include <algorithm>
#include <cctype>

#include "shell/app_config.hpp"

namespace cantora::origin {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool isAppOrigin(std::string_view uri) noexcept {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringCase(uri.substr(0, colon), config::appScheme))
        return false;
    std::string_view rest = uri.substr(colon + 1);
    if (!rest.starts_with("//"))
        return false;
    rest.remove_prefix(2);
    // The authority ends at the first "/", "?" or "#"; anything else in it ("@", ":", "." …) makes it
    // a different authority than the bare app host.
    const auto end = rest.find_first_of("/?#");
    return rest.substr(0, end) == config::appHost;
}

bool isAppBlob(std::string_view uri) noexcept {
    constexpr std::string_view blob = "blob:";
    return startsWithIgnoringCase(uri, blob) && isAppOrigin(uri.substr(blob.size()));
}

bool mayNavigate(std::string_view uri) noexcept {
    return isAppOrigin(uri) || isAppBlob(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

bool opensExternally(std::string_view uri) noexcept {
    return startsWithIgnoringCase(uri, "https://") || startsWithIgnoringCase(uri, "http://");
}

bool grantsCapture(const CaptureRequest& request, std::string_view pageUri) noexcept {
    return request.audio && !request.video && !request.display && isAppOrigin(pageUri);
}

} // namespace cantora::origin
