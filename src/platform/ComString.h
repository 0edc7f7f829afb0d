#pragma once
// COM strings for the exports that take or give them: length-prefixed UTF-16
// buffers. A ComStr points at the first character; the 4 bytes before it hold
// the length in bytes, and a 0 character follows the text. A null ComStr is
// the empty text. Buffers come from the C heap, so any library of the process
// may free what another allocated.
#include <QString>
#include <cstdint>

using ComStr = char16_t*;

namespace platform {

ComStr comAlloc(const QString& text);      // new buffer holding text
void comFree(ComStr s);                     // null is fine
int comLength(const char16_t* s);           // characters; 0 for null
QString comToQString(const char16_t* s);    // copy; embedded zeros kept

// Owns one COM string (frees it on destruction).
class ComString {
 public:
  ComString() = default;
  explicit ComString(const QString& text) : s_(comAlloc(text)) {}
  // Takes ownership of a buffer returned by an export.
  static ComString adopt(ComStr s) {
    ComString c;
    c.s_ = s;
    return c;
  }
  ~ComString() { comFree(s_); }
  ComString(ComString&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  ComString& operator=(ComString&& o) noexcept {
    if (this != &o) {
      comFree(s_);
      s_ = o.s_;
      o.s_ = nullptr;
    }
    return *this;
  }
  ComString(const ComString&) = delete;
  ComString& operator=(const ComString&) = delete;

  ComStr get() const { return s_; }
  // Hands the buffer over (to a caller that frees it).
  ComStr release() {
    ComStr s = s_;
    s_ = nullptr;
    return s;
  }
  QString toQString() const { return comToQString(s_); }

 private:
  ComStr s_ = nullptr;
};

}  // namespace platform
