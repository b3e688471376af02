// Request paths of the app origin: percent-decoding, the candidate keys and the start-page fallback,
// over a small table packed by the build's own packer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/asset_lookup.hpp"
#include "assets/asset_pack.hpp"

namespace {

using cantora::assets::AssetTable;
using cantora::assets::PackedFile;

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Fixture {
    std::vector<std::uint8_t> blob;
    AssetTable table = AssetTable::empty();

    Fixture() {
        const std::vector<PackedFile> files = {
            {"/index.html", bytes("<!doctype html><title>start</title>")},
            {"/assets/index-B_zxzBQM.css", bytes("body{color:red}")},
            {"/alphatab/font/Bravura.woff2", bytes("wOF2 font data")},
            {"/docs/index.html", bytes("<p>docs</p>")},
            {"/about.html", bytes("<p>about</p>")},
            {"/\xc3\xa9t\xc3\xa9.txt", bytes("summer")},
            {"/LICENSE", bytes("licence text")},
        };
        blob = cantora::assets::packFiles(files, 5).value();
        table = AssetTable::open(blob).value();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fixture fixture;
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const auto answer = cantora::assets::lookupIn(fixture.table, path);
    // The start page answers every path outside the table, so a lookup here never fails.
    if (!answer || answer->body.empty() || answer->contentType.empty())
        std::abort();
    return 0;
}
