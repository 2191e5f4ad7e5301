#ifndef KOR_TEST_BYTES_H
#define KOR_TEST_BYTES_H

// Numbers as the bytes of a file, for the tests that build files byte by
// byte (images, sounds).
#include <cstdint>
#include <string>

namespace kor_test {
namespace bytes {

inline std::string le16(uint32_t v) { return std::string{(char)v, (char)(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }
inline std::string be16(uint32_t v) { return std::string{(char)(v >> 8), (char)v}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v); }

}  // namespace bytes
}  // namespace kor_test

#endif
