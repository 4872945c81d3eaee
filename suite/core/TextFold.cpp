#include "TextFold.h"
#include <array>

namespace zentra {

namespace {

// The letters unaccent spells out that have no canonical decomposition; null when none.
const char* SpeltOut(char16_t c)
{
    switch (c) {
    case u'ß': return "ss";
    case u'Æ': case u'æ': return "ae";
    case u'Œ': case u'œ': return "oe";
    case u'Ø': case u'ø': return "o";
    case u'Đ': case u'đ': case u'Ð': case u'ð': return "d";
    case u'Ł': case u'ł': case u'Ŀ': case u'ŀ': return "l";
    case u'Ħ': case u'ħ': return "h";
    case u'ı': return "i";
    case u'Þ': case u'þ': return "th";
    case u'Ŧ': case u'ŧ': return "t";
    case u'Ŋ': case u'ŋ': return "n";
    case u'Ĳ': case u'ĳ': return "ij";
    case u'ſ': return "s";
    default: return nullptr;
    }
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

QString FoldText(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (const char* letters = SpeltOut(c.unicode())) out += QLatin1String(letters);
        else out += c;
    }
    return out.toLower();
}

namespace {

// The folds of U+0080..U+017F (Latin-1 and Latin Extended-A: the letters of Spanish names and
// their neighbours), worked out once by FoldText itself.
constexpr char32_t kTableEnd = 0x180;
const std::array<QByteArray, kTableEnd - 0x80>& LatinFolds()
{
    static const auto table = [] {
        std::array<QByteArray, kTableEnd - 0x80> t;
        for (char32_t c = 0x80; c < kTableEnd; ++c)
            t[c - 0x80] = FoldText(QString(QChar(static_cast<char16_t>(c)))).toUtf8();
        return t;
    }();
    return table;
}

// One character's fold, appended: the same FoldText gives it within a text (marks dropped, the
// rest decomposed, spelt out and lower-cased char by char, none of which looks at its neighbours).
void FoldChar(QChar c, QString* out)
{
    if (c.unicode() < 0x80) out->append(QLatin1Char(AsciiLower(static_cast<char>(c.unicode()))));
    else out->append(FoldText(QString(c)));
}

}  // namespace

QByteArray FoldUtf8(QByteArrayView utf8)
{
    const auto& latin = LatinFolds();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += AsciiLower(static_cast<char>(b));
            continue;
        }
        // Two bytes up to U+017F: C2 80 .. C5 BF.
        if (b >= 0xC2 && b <= 0xC5 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            out += latin[c - 0x80];
            ++i;
            continue;
        }
        return FoldText(QString::fromUtf8(utf8)).toUtf8();
    }
    return out;
}

bool FoldedStartsWith(QStringView text, QStringView foldedPrefix)
{
    qsizetype matched = 0;
    QString piece;
    for (qsizetype i = 0; i < text.size() && matched < foldedPrefix.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            if (QLatin1Char(AsciiLower(static_cast<char>(c.unicode()))) != foldedPrefix[matched]) return false;
            ++matched;
            continue;
        }
        if (c.isSurrogate()) return FoldText(text.toString()).startsWith(foldedPrefix);
        piece.clear();
        FoldChar(c, &piece);
        for (QChar f : std::as_const(piece)) {
            if (matched == foldedPrefix.size()) break;
            if (f != foldedPrefix[matched]) return false;
            ++matched;
        }
    }
    return matched == foldedPrefix.size();
}

}  // namespace zentra
