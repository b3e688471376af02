#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

struct evp_md_ctx_st;

namespace cantora {

inline constexpr std::size_t kSha256Bytes = 32;

// SHA-256 taken piece by piece (OpenSSL's digest). A digest that could not be started answers ok()
// false; it then takes no data and must not be finished.
class Sha256 {
  public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    bool ok() const { return context_ != nullptr; }
    void update(const void* data, std::size_t size);
    // Finishes the digest: the 32 bytes, or as 64 lowercase hexadecimal characters.
    std::array<unsigned char, kSha256Bytes> finish();
    std::string finishHex();

  private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> context_;
};

// Bytes as lowercase hexadecimal, two characters each.
std::string lowercaseHex(std::span<const unsigned char> bytes);

} // namespace cantora
