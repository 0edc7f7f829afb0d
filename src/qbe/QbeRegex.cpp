/*
 * Wraps one compiled PCRE2 pattern: the constructor compiles it, the destructor frees it, and the
 * two const methods run it over text given as pointer plus size. Each call uses its own match data
 * or output buffer, so the compiled code is the only state kept between calls.
 */
#include "qbe/QbeRegex.h"

// Must precede the include: pcre2.h requires the code unit width to be defined.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <stdexcept>
#include <string>

namespace {

// The pointer is borrowed from s and is valid only while s lives unchanged.
PCRE2_SPTR16 units(const QString& s) { return reinterpret_cast<PCRE2_SPTR16>(s.utf16()); }

pcre2_code_16* code(void* p) { return static_cast<pcre2_code_16*>(p); }

}  // namespace

QbeRegex::QbeRegex(const QString& pattern, bool caseless) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Code units, not UTF: user text may hold any code unit and must never
  // make a match fail with an encoding error.
  m_code = pcre2_compile_16(units(pattern), PCRE2_SIZE(pattern.size()), caseless ? PCRE2_CASELESS : 0, &error,
                            &offset, nullptr);
  if (!m_code) {
    PCRE2_UCHAR16 buffer[256];
    pcre2_get_error_message_16(error, buffer, 256);
    throw std::runtime_error("pattern does not compile: " +
                             QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer)).toStdString());
  }
}

QbeRegex::~QbeRegex() { pcre2_code_free_16(code(m_code)); }

bool QbeRegex::matches(const QString& text) const {
  pcre2_match_data_16* md = pcre2_match_data_create_from_pattern_16(code(m_code), nullptr);
  const int rc = pcre2_match_16(code(m_code), units(text), PCRE2_SIZE(text.size()), 0, 0, md, nullptr);
  pcre2_match_data_free_16(md);
  // rc is negative for no match as well as for a match error, so both read as false.
  return rc >= 0;
}

QString QbeRegex::replaceAll(const QString& text, const QString& replacement) const {
  PCRE2_SIZE length = PCRE2_SIZE(text.size()) + 64;
  for (;;) {
    std::u16string out(length, u'\0');
    PCRE2_SIZE written = length;
    const int rc = pcre2_substitute_16(
        code(m_code), units(text), PCRE2_SIZE(text.size()), 0,
        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
        units(replacement), PCRE2_SIZE(replacement.size()), reinterpret_cast<PCRE2_UCHAR16*>(out.data()),
        &written);
    // With OVERFLOW_LENGTH a buffer that is too small reports the size needed in written, so the
    // next pass is sized from it.
    if (rc == PCRE2_ERROR_NOMEMORY) {
      length = written + 1;
      continue;
    }
    if (rc < 0) return text;
    return QString::fromUtf16(out.data(), qsizetype(written));
  }
}
