#pragma once
// The faces and measures of report texts. A family the definition asks for is used when it is
// installed, else its metric-compatible Liberation face (Arial → Liberation Sans, Times New Roman
// → Liberation Serif, Courier New → Liberation Mono), so a report laid out for Arial keeps its
// line breaks. Texts are measured as the PDF writer and printers set them: on a 1200 dpi device,
// without hinting. Needs a QGuiApplication (fonts). Not thread-safe.
#include "ReportDocument.h"
#include <QFont>
#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

namespace zentra {

class ReportFonts {
public:
    // Measures the text styles of document by their index; the document must outlive this object
    // (styles may be added to it meanwhile).
    explicit ReportFonts(const ReportDocument& document);
    ~ReportFonts();

    static QString ResolveFamily(const QString& family);
    // The style's font at its point size (a device's resolution then gives its pixels).
    static QFont MakeFont(const ReportDocument::TextStyle& style);

    // The lines the text takes in widthMm: its own line breaks, and with wrap, long lines broken at
    // word boundaries (inside a word when one word is wider than the box).
    QStringList Lines(const QString& text, int style, double widthMm, bool wrap);
    double WidthMm(const QString& line, int style);
    // Height of lineCount lines as drawn, one above the other.
    double HeightMm(int lineCount, int style);

private:
    struct Measure;
    Measure& For(int style);
    const ReportDocument& m_document;
    QImage m_device;
    std::vector<std::unique_ptr<Measure>> m_measures;  // by style index; null until first asked
};

}  // namespace zentra
