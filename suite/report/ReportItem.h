#pragma once
// An object of a definition as its kind made it (ReportItemKind::Read): the kind's own settings,
// read once and never changed, and how such an object is laid out on each print of its band.
//
// A layout run (ReportLayout) starts every object of the definition once (Start: what it needs
// of the run is asked then, so a missing dataset or field fails the run before any page), then on
// each print of a band measures each of its objects (Measure), moves down those that shift, sizes
// the band, lets each object fit the band's height (FitToBand) and places the primitives.
#include "ReportDefinition.h"
#include "ReportDocument.h"
#include <memory>
#include <vector>

namespace zentra {

class IReportDataSource;
class ReportElementReader;
class ReportFonts;
class ReportItemKind;

// What an object became on one print of its band. The layout sets top and height from the
// object's place before Measure and moves top when the object shifts; Measure sets the rest.
struct ReportPlacement {
    double top = 0, height = 0;  // within the band, mm
    double contentHeight = 0;    // what its content needs (a wrapped text's lines)
    bool grew = false;           // it is taller, or lower, than the definition placed it
    // Its primitives, from the top-left corner of its place (the layout adds where that falls).
    std::vector<ReportDocument::Item> items;
};

// What an item may ask of the run that lays it out. Errors name the object's line in the
// definition ("El reporte «R» no se puede preparar (línea N de su definición): …").
class ReportLayoutContext {
public:
    virtual ~ReportLayoutContext() = default;
    // At Start: the source of a dataset that must have the field.
    virtual IReportDataSource& RequireField(const QString& dataSet, const QString& field, int line) = 0;
    // At Start: an expression the object shows. Its fields must exist; its page number and its
    // sums and counts belong to the band being started.
    virtual void UseExpression(const ReportExpression& expression, int line) = 0;
    virtual int AddStyle(const ReportDocument::TextStyle& style) = 0;
    // At Measure: the text the expression shows now.
    virtual QString Evaluate(const ReportExpression& expression) = 0;
    virtual IReportDataSource* Source(const QString& dataSet) = 0;
    virtual ReportFonts& Fonts() = 0;
    virtual ReportDocument& Document() = 0;
};

// One object through one layout run (its style, a picture decoded last time…).
class ReportItemRun {
public:
    virtual ~ReportItemRun() = default;
    virtual void Measure(ReportLayoutContext& run, ReportPlacement& placed) = 0;
    // The band is bandHeight tall now; the object may reach down to it. Nothing by default.
    virtual void FitToBand(ReportPlacement& placed, double bandHeight) const;
};

class ReportItem {
public:
    virtual ~ReportItem() = default;
    virtual const ReportItemKind& Kind() const = 0;
    // Once the whole definition is read: what the object refers to is the definition's own
    // (reader.FailAt(object.line, …) otherwise). Nothing by default.
    virtual void Check(const ReportDefinition& definition, const ReportDefinition::Object& object,
                       const ReportElementReader& reader) const;
    // Moves down when an object above it (sharing some of its width) grows into it.
    virtual bool Shifts() const { return false; }
    virtual std::unique_ptr<ReportItemRun> Start(const ReportDefinition::Object& object,
                                                 ReportLayoutContext& run) const = 0;
};

}  // namespace zentra
