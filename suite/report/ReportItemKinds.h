#pragma once
// Every kind of report item, in one table. A kind is a file of its own that holds all of it: how
// a definition writes it, how it is laid out into a prepared report's primitives and how those are
// drawn and told (TextItem.cpp, LineItem.cpp, PictureItem.cpp, ChartItem.cpp; FillItem.cpp, the filled box a
// picture stands on, is written by no definition). A new kind (a barcode, a chart) is its own
// file and its line in each list below.
//
// A primitive of a prepared report names its kind by code, which saved prepared reports keep: a
// new kind takes the next code, and no code is ever reused.
#include <QStringView>
#include <QtGlobal>

namespace zentra {

class ReportItemKind;

enum class ReportItemCode : quint8 { Text, Line, Fill, Picture, Chart };

// Each defined in its kind's own file.
const ReportItemKind& TextItemKind();
const ReportItemKind& LineItemKind();
const ReportItemKind& FillItemKind();
const ReportItemKind& PictureItemKind();
const ReportItemKind& ChartItemKind();

class ReportItemKinds {
public:
    static constexpr const ReportItemKind& (*kAll[])() = {TextItemKind, LineItemKind, FillItemKind, PictureItemKind,
                                                          ChartItemKind};

    // The kind of a primitive's code; null for a code no kind has (a damaged prepared report).
    static const ReportItemKind* ForCode(quint8 code);
    static const ReportItemKind& Of(ReportItemCode code) { return *ForCode(static_cast<quint8>(code)); }
    // The kind a definition writes with this element ("text"); null when none does.
    static const ReportItemKind* ForElement(QStringView element);
};

}  // namespace zentra
