#pragma once
// The search form of a text: lower case and without accents, the way the query by example and the
// lookup's incremental search compare what a clerk types with what is stored. "Pérez", "PEREZ" and
// "perez" fold alike; so do "Peña" and "PENA" (ñ folds to n, as PostgreSQL's unaccent has it).
//
// Both engines fold the same: SQLite through the function ZFOLD every connection registers (it
// calls FoldText), PostgreSQL through its own ZFOLD over unaccent, whose rules this one follows for
// Latin letters: accents and other combining marks go (canonical decomposition), and the letters
// that do not decompose are spelt out (ß ss, æ ae, œ oe, ø o, đ/ð d, ł l, ħ h, ı i, þ th, ŧ t,
// ŋ n, ĳ ij, ſ s, ŀ l). Limits: unaccent also rewrites some symbols (curly quotes, dashes,
// fractions) that this fold leaves as they are; names and codes hold none.
#include <QByteArray>
#include <QString>

namespace zentra {

QString FoldText(const QString& text);
// The same over UTF-8, as SQLite hands its texts over: ASCII and the Latin letters of Spanish
// names are folded byte by byte, without a QString.
QByteArray FoldUtf8(QByteArrayView utf8);
// FoldText(text).startsWith(foldedPrefix), folding only as much of text as the comparison needs
// (a search tries every row of a list at each key).
bool FoldedStartsWith(QStringView text, QStringView foldedPrefix);

}  // namespace zentra
