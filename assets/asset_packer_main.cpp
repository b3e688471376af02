// Build-time tool: packs the front end's build output into the asset blob linked into the shell,
// and writes the script digest list beside it.
//
//   cantora-asset-packer <dist-dir> <blob-out> <digests-out> [quality]

#include "assets/asset_pack.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Writes through a temporary file so an interrupted build never leaves a half-written output.
bool writeFile(const fs::path& path, const void* data, std::size_t size) {
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.good()) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    return !ec;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "asset packer: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        return fail("usage: cantora-asset-packer <dist-dir> <blob-out> <digests-out> [quality]");
    }
    const fs::path dist = argv[1];
    const int quality = argc == 5 ? std::stoi(argv[4]) : 11;
    std::error_code ec;
    if (!fs::is_regular_file(dist / "index.html", ec)) {
        return fail((dist / "index.html").string() + " is missing: run npm run build in frontend first");
    }
    try {
        auto files = cantora::assets::collectFiles(dist);
        if (!files) {
            return fail(files.error());
        }
        auto blob = cantora::assets::packFiles(*files, quality);
        if (!blob) {
            return fail(blob.error());
        }
        std::string digests;
        std::size_t total = 0;
        for (const auto& f : *files) {
            total += f.content.size();
            if (cantora::assets::isScriptKey(f.key)) {
                digests += cantora::assets::scriptDigestSource(f.content) + "\n";
            }
        }
        if (!writeFile(argv[2], blob->data(), blob->size()) ||
            !writeFile(argv[3], digests.data(), digests.size())) {
            return fail("cannot write the outputs");
        }
        std::printf("asset packer: %zu files, %zu bytes packed into %zu bytes\n", files->size(), total,
                    blob->size());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
