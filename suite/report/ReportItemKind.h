#pragma once
// One kind of report item (ReportItemKinds lists them), once for the whole program: it reads the
// objects a definition writes in its element into items (ReportItem, which lay themselves out),
// and it draws, tells and checks the primitives of a prepared report that carry its code.
#include "ReportDefinition.h"
#include "ReportDocument.h"
#include "ReportItemKinds.h"
#include <QRectF>
#include <QString>
#include <memory>

namespace zentra {

class ReportElementReader;
class ReportItem;
class ReportPaint;

class ReportItemKind {
public:
    virtual ~ReportItemKind() = default;
    virtual ReportItemCode Code() const = 0;
    // The element a definition writes it with ("text"); empty for a kind no definition writes.
    virtual QLatin1String Element() const = 0;

    // --- definition
    // The reader stands on the element's start tag; the kind reads its attributes (the object's
    // name and place among them: ReportElementReader::ReadPlace) and its content up to its end
    // tag. Faults go out as the reader's errors.
    virtual std::shared_ptr<const ReportItem> Read(ReportElementReader& reader, ReportDefinition::Object& object) const;

    // --- primitives of a prepared report
    // Draws the primitive in box (its place on the painter: ReportPainter::ItemRect).
    virtual void Paint(ReportPaint& paint, const ReportDocument::Item& item, const QRectF& box) const = 0;
    // Where its marks land within box (a text: its letters, after alignment); box itself by default.
    virtual QRectF MarksRect(ReportPaint& paint, const ReportDocument::Item& item, const QRectF& box) const;
    // Its line in ReportDocument::ToText, without indent ("line 10.00 35.00 -> …").
    virtual QString Describe(const ReportDocument& document, const ReportDocument::Item& item) const = 0;
    // Whether what it refers to is in the document (a text's style, a picture's image): a saved
    // prepared report read back is damaged otherwise.
    virtual bool Refers(const ReportDocument& document, const ReportDocument::Item& item) const;
    // The text a reader sees of it (the preview's find); empty for marks that are no text.
    virtual QString ShownText(const ReportDocument::Item& item) const;

protected:
    // How Describe writes millimetres (to 0.01), colours (#rrggbb) and texts (in quotes, "\n" for
    // a line break), alike for every kind.
    static QString Mm(double value);
    static QString Colour(QRgb colour);
    static QString Quoted(const QString& text);
};

}  // namespace zentra
