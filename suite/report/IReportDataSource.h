#pragma once
// What the layout reads a report dataset through. The layout moves a data band's source with
// First and Next until Eof, and reads fields of the current row by name (without regard to case).
// The layout never links two sources: a detail source is read again (First) after every move of
// its master, and shows whatever the application made of it in between (an after-scroll handler
// that reopens the detail rows, for instance).
#include <QString>
#include <QVariant>

namespace zentra {

class IReportDataSource {
public:
    virtual ~IReportDataSource() = default;

    virtual void First() = 0;
    virtual void Next() = 0;
    // True when no row is current: empty, inactive, or moved past the last row.
    virtual bool Eof() const = 0;

    // Whether the source can tell which fields it offers (a dataset never opened cannot); when it
    // cannot, the layout takes any field name of it.
    virtual bool KnowsFields() const = 0;
    virtual bool HasField(const QString& field) const = 0;
    // Of the current row; an invalid QVariant when the field is NULL or no row is current.
    virtual QVariant Value(const QString& field) const = 0;
    // The field's display text in the current row (amounts in their display format).
    virtual QString DisplayText(const QString& field) const = 0;
    // A sum of the field shown as the field shows its own values (an amount: "500.000,00").
    virtual QString FormatSum(const QString& field, double sum) const = 0;

    // A page of the report is being laid out from PageBegins to PageEnds: what the source asks
    // its server for the rows of one page may be reused within it. Every source hears PageEnds
    // before any hears the next PageBegins, and PageEnds once more when the run ends, however it
    // ends; both may come more than once.
    virtual void PageBegins() {}
    virtual void PageEnds() noexcept {}
};

}  // namespace zentra
