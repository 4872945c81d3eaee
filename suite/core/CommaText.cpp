/*
 * One index walks the text once. Each round takes a quoted or unquoted item, then the blanks and
 * at most one comma behind it.
 */
#include "CommaText.h"

namespace zentra {

QStringList SplitCommaText(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    const QStringView t = nul >= 0 ? QStringView(text).left(nul) : QStringView(text);
    const qsizetype n = t.size();
    const auto blank = [&](qsizetype k) { return k < n && t.at(k).unicode() <= 0x20; };
    const QChar quote = QLatin1Char('"'), comma = QLatin1Char(',');
    QStringList items;
    qsizetype i = 0;
    while (blank(i)) ++i;
    while (i < n) {
        QString item;
        if (t.at(i) == quote) {
            for (++i; i < n; ++i) {
                if (t.at(i) == quote) {
                    // A doubled quote adds one quote and the item goes on: "a""b" reads as a"b.
                    if (i + 1 < n && t.at(i + 1) == quote) {
                        item += quote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += t.at(i);
            }
        } else {
            const qsizetype start = i;
            while (i < n && t.at(i).unicode() > 0x20 && t.at(i) != comma) ++i;
            item = t.mid(start, i - start).toString();
        }
        items << item;
        while (blank(i)) ++i;
        // The comma is optional here: a b gives two items, just as a,b does.
        if (i < n && t.at(i) == comma) {
            // The loop ends after this comma, so the empty item of a, is added now.
            if (i + 1 == n) items << QString();
            do ++i;
            while (blank(i));
        }
    }
    return items;
}

}  // namespace zentra
