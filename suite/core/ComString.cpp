/*
 * Each string is one malloc block holding prefix, characters and terminator, and callers get the
 * address just past the prefix. Reading the length and releasing the string both step back four
 * bytes from there, so they accept only pointers made here.
 */
#include "ComString.h"
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zentra {

namespace {
std::atomic<long> gLive{0};
}

ComString ComStringAllocLen(const char16_t* text, std::uint32_t length)
{
    const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
    // "ab" takes 4 + 4 + 2 = 10 bytes, with 4 in the prefix.
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(char16_t)));
    if (!block) return nullptr;
    const std::uint32_t prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, sizeof prefix);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = u'\0';
    ++gLive;
    return chars;
}

ComString ComStringAlloc(const char16_t* text)
{
    if (!text) return nullptr;
    std::uint32_t n = 0;
    while (text[n]) ++n;
    return ComStringAllocLen(text, n);
}

ComString ComStringFromQString(const QString& text)
{
    // An empty QString gives an allocated string of length 0, not null, and it must be released
    // too.
    return ComStringAllocLen(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::uint32_t>(text.size()));
}

void ComStringFree(ComString text)
{
    if (!text) return;
    std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
    --gLive;
}

std::uint32_t ComStringLen(const char16_t* text)
{
    if (!text) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof(std::uint32_t), sizeof bytes);
    // Taken from the prefix, so null characters inside the text count.
    return bytes / sizeof(char16_t);
}

QString ComStringToQString(const char16_t* text)
{
    if (!text) return QString();
    return QString(reinterpret_cast<const QChar*>(text), ComStringLen(text));
}

long ComStringsLive()
{
    return gLive.load();
}

}  // namespace zentra
