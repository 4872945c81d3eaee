#pragma once
// A PDF read back as a reader sees it, through poppler's command-line tools (pdftotext, pdfinfo,
// pdfimages, pdffonts). Failing to run a tool fails the test that asked.
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace zentra::test {

struct PdfWord {
    int page;      // 1-based
    QRectF boxMm;  // from the page's top-left corner, in millimetres
    QString text;
};

QString PdfText(const QString& pdf);                 // pdftotext -layout
std::vector<PdfWord> PdfWords(const QString& pdf);   // pdftotext -bbox
QMap<QString, QString> PdfInfo(const QString& pdf);  // pdfinfo: "Author" → "FastReport"
std::vector<int> PdfImagePages(const QString& pdf);  // pdfimages -list: the page of each image drawn
QStringList PdfFonts(const QString& pdf);            // pdffonts: the font names
QString PdfMetadata(const QString& pdf);             // pdfinfo -meta: the XMP packet

// The box of the words that spell `phrase` one after the other on one line of a page (the first
// such run from `from` on); an empty box when they are not there.
QRectF FindPhrase(const std::vector<PdfWord>& words, int page, const QString& phrase, int occurrence = 0);

}  // namespace zentra::test
