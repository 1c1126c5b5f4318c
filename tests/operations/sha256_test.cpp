/*
 * Checks Sha256Hex against fixed digests for standard messages and for message lengths at the
 * edges of SHA-256 padding.
 */
#include "operations/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortaboot::operations {
namespace {

// Copies the string's characters as bytes with no terminating zero, so the empty string gives an
// empty message.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The published test vectors, plus lengths either side of the padding
// boundaries (55/56 bytes need one/two blocks, 64 an exact block).
TEST(Sha256, MatchesTheStandardVectors) {
  struct Case {
    std::vector<std::uint8_t> message;
    const char* digest;
  };
  // Each Case is unpacked by structured binding from a braced std::initializer_list<Case>, so
  // every message, the million-byte one included, is built before the loop starts.
  for (
      const auto& [message, digest] : {
          Case{bytesOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
          Case{bytesOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
          Case{bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
          Case{
              bytesOf(
                  "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
          Case{std::vector<std::uint8_t>(1000000, 'a'),
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
          Case{std::vector<std::uint8_t>(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
          Case{std::vector<std::uint8_t>(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
          Case{std::vector<std::uint8_t>(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      }) {
    // The message size is streamed on failure to tell cases apart, since several are runs of the
    // same letter.
    EXPECT_EQ(Sha256Hex(message), digest) << message.size() << " bytes";
  }
}

}  // namespace
}  // namespace vortaboot::operations
