/*
 * Runs poppler's tools as child processes and turns their standard output into words, key/value
 * pairs, page numbers and font names. One launcher starts them all; when a tool fails it records a
 * test failure and returns a null string, so callers get empty results instead of an exception.
 * Phrase search starts no process: it works on a word list read earlier.
 */
#include "PdfTools.h"
#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>

namespace zentra::test {

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so an A4 width of 595 pt becomes about 209.9 mm.
constexpr double kMmPerPt = 25.4 / 72.0;

QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program could not start or is still running after 60
    // seconds. ADD_FAILURE does not end the test, so execution goes on to the return.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString PdfText(const QString& pdf)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

std::vector<PdfWord> PdfWords(const QString& pdf)
{
    std::vector<PdfWord> words;
    QXmlStreamReader xml(Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) ++page;
        if (xml.name() != QLatin1String("word")) continue;
        const auto a = xml.attributes();
        const double x0 = a.value(QLatin1String("xMin")).toDouble(), y0 = a.value(QLatin1String("yMin")).toDouble();
        const double x1 = a.value(QLatin1String("xMax")).toDouble(), y1 = a.value(QLatin1String("yMax")).toDouble();
        // The attributes are copied out first because readElementText moves the reader on to the
        // word's closing tag.
        words.push_back({page, QRectF(QPointF(x0 * kMmPerPt, y0 * kMmPerPt), QPointF(x1 * kMmPerPt, y1 * kMmPerPt)),
                         xml.readElementText()});
    }
    return words;
}

QMap<QString, QString> PdfInfo(const QString& pdf)
{
    QMap<QString, QString> info;
    const QStringList lines = Run(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Splits at the first colon alone, so "Title: A: b" gives "Title" and "A: b".
        if (colon > 0) info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

std::vector<int> PdfImagePages(const QString& pdf)
{
    std::vector<int> pages;
    const QStringList lines = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    // The first two lines are the column headings and a dashed rule. Empty output splits into one
    // line, so the loop does not run.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The third column is the type: rows of type "smask", for instance, are left out. A page
        // appears once per image row.
        if (cols.size() > 2 && cols[2] == QLatin1String("image")) pages.push_back(cols[0].toInt());
    }
    return pages;
}

QStringList PdfFonts(const QString& pdf)
{
    QStringList names;
    const QStringList lines = Run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) names << lines[i].section(QLatin1Char(' '), 0, 0);
    return names;
}

QString PdfMetadata(const QString& pdf) { return Run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}); }

QRectF FindPhrase(const std::vector<PdfWord>& words, int page, const QString& phrase, int occurrence)
{
    const QStringList parts = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int seen = 0;
    // Written as an addition because sizes are unsigned: words.size() - parts.size() would wrap
    // when the page list is shorter than the phrase.
    for (size_t i = 0; i + parts.size() <= words.size(); ++i) {
        if (words[i].page != page) continue;
        QRectF box;
        bool match = true;
        for (qsizetype k = 0; k < parts.size() && match; ++k) {
            const PdfWord& w = words[i + static_cast<size_t>(k)];
            // Tops may differ from the first word's by under 0.3 mm and still count as one line.
            match = w.page == page && w.text == parts[k] && std::abs(w.boxMm.top() - words[i].boxMm.top()) < 0.3;
            box = box.isNull() ? w.boxMm : box.united(w.boxMm);
        }
        // Only full matches advance the count, so occurrence 0 is the first match and 1 the
        // second.
        if (match && seen++ == occurrence) return box;
    }
    return QRectF();
}

}  // namespace zentra::test
