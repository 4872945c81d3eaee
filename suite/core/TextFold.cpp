#include "TextFold.h"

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

QByteArray FoldUtf8(QByteArrayView utf8)
{
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return FoldText(QString::fromUtf8(utf8)).toUtf8();
    QByteArray out(utf8.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < utf8.size(); ++i) out[i] = AsciiLower(utf8[i]);
    return out;
}

}  // namespace zentra
