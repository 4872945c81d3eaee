#pragma once
// COM strings of the suite: length-prefixed UTF-16 texts from one allocator. The pointer points at
// the first character; the 32-bit byte length stands just before it and a null character just after
// the last. A null pointer is the empty string. Every string handed across the module boundary in
// this form is allocated and released here, never with new/delete or malloc/free by the caller.
#include <QString>
#include <cstdint>

namespace zentra {

using ComString = char16_t*;

// A new string holding `length` characters copied from `text` (may be null: zero-filled).
ComString ComStringAllocLen(const char16_t* text, std::uint32_t length);
// A new string holding the null-terminated `text` (null gives null).
ComString ComStringAlloc(const char16_t* text);
ComString ComStringFromQString(const QString& text);
// Releases a string from this allocator; null is ignored.
void ComStringFree(ComString text);
// Number of characters (not bytes); 0 for null.
std::uint32_t ComStringLen(const char16_t* text);
QString ComStringToQString(const char16_t* text);
// Strings allocated and not yet released (for leak checks in tests).
long ComStringsLive();

}  // namespace zentra
