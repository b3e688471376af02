// Fragments and holes of a record stream become whole frames and gaps with every byte kept in its
// place in time, wherever the fragments end.
#include "audio/frame_assembler.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using cantora::FrameAssembler;

namespace {

// One piece of the stream: `size` bytes of data (numbered on from the bytes before) or a hole.
struct Piece {
    bool hole;
    std::size_t size;
};

// Plays pieces into an assembler of 6-byte frames; answers the stream as it comes out, a hole's
// frames and the zeros completing a cut frame written as 0 bytes, and the gaps reported.
std::pair<std::vector<unsigned char>, std::vector<std::uint64_t>> play(const std::vector<Piece>& pieces) {
    FrameAssembler assembler(6);
    std::vector<unsigned char> out;
    std::vector<std::uint64_t> gaps;
    const auto frames = [&](const unsigned char* bytes, std::size_t size) {
        EXPECT_EQ(size % 6, 0u) << "whole frames only";
        out.insert(out.end(), bytes, bytes + size);
    };
    unsigned char next = 1;
    for (const Piece& piece : pieces) {
        if (piece.hole) {
            assembler.hole(piece.size, frames, [&](std::uint64_t count) {
                gaps.push_back(count);
                out.insert(out.end(), count * 6, 0);
            });
        } else {
            std::vector<unsigned char> bytes(piece.size);
            for (auto& b : bytes)
                b = next++;
            assembler.data(bytes.data(), bytes.size(), frames);
        }
    }
    return {out, gaps};
}

std::vector<unsigned char> numbered(unsigned char from, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

std::vector<unsigned char> join(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(FrameAssembler, KeepsEveryByteInItsPlaceAcrossFragmentEndsAndHoles) {
    struct Case {
        std::string what;
        std::vector<Piece> pieces;
        std::vector<unsigned char> out;
        std::vector<std::uint64_t> gaps;
    };
    const std::vector<Case> cases = {
        {"whole frames", {{false, 12}}, numbered(1, 12), {}},
        {"a frame split between fragments", {{false, 4}, {false, 8}}, numbered(1, 12), {}},
        {"a trailing partial frame waits", {{false, 10}}, numbered(1, 6), {}},
        {"a hole of whole frames",
         {{false, 6}, {true, 18}, {false, 6}},
         join({numbered(1, 6), std::vector<unsigned char>(18, 0), numbered(7, 6)}),
         {3}},
        {"a hole completes a cut frame with zeros",
         {{false, 4}, {true, 8}, {false, 6}},
         // 4 data bytes + 2 zeros; one whole hole frame; then the data resumes 6 bytes after the hole's
         // start.
         join({numbered(1, 4), std::vector<unsigned char>(2, 0), std::vector<unsigned char>(6, 0),
               numbered(5, 6)}),
         {1}},
        {"a hole ending inside a frame leaves zeros the next data completes",
         {{true, 8}, {false, 10}},
         join({std::vector<unsigned char>(6, 0), std::vector<unsigned char>(2, 0), numbered(1, 4),
               numbered(5, 6)}),
         {1}},
        {"a hole shorter than a frame",
         {{false, 2}, {true, 2}, {false, 2}},
         join({numbered(1, 2), std::vector<unsigned char>(2, 0), numbered(3, 2)}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [out, gaps] = play(c.pieces);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(gaps, c.gaps);
    }
}
