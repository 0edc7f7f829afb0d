/*
 * Makes, measures, copies and frees the prefixed buffers. comAlloc returns a pointer 4 bytes into
 * its malloc block, and comFree and comLength step back by the same 4, so they accept only
 * pointers made that way.
 */
#include "platform/ComString.h"

#include <cstdlib>
#include <cstring>

namespace platform {

ComStr comAlloc(const QString& text) {
  const std::uint32_t bytes = std::uint32_t(text.size()) * sizeof(char16_t);
  // For "abc" this is 4 + 6 + 2 = 12 bytes; the prefix holds 6, without the final zero.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(char16_t)));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
  if (bytes) std::memcpy(chars, text.utf16(), bytes);
  chars[text.size()] = 0;
  return chars;
}

void comFree(ComStr s) {
  if (!s) return;
  std::free(reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t));
}

int comLength(const char16_t* s) {
  if (!s) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(s) - sizeof(std::uint32_t), sizeof bytes);
  return int(bytes / sizeof(char16_t));
}

QString comToQString(const char16_t* s) {
  if (!s) return QString();
  return QString::fromUtf16(s, comLength(s));
}

}  // namespace platform
