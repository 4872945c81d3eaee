#pragma once
// Lays a report definition out over its data sources into a ReportDocument.
//
// The walk: the page header and column header open every page, the page footer closes it at the
// page's bottom. The master data band prints once per row of its source (First, Next until Eof);
// after each master row every detail band that follows it reads its own source again from First —
// whatever the application made of it on that move — and prints once per row. A group header
// prints before the first row of a data band whose condition takes a new value, its footer after
// the last such row; a master row whose detail source is empty prints its band alone. The report
// summary prints once, after the last row. A band that does not fit above the page footer goes to
// a new page (unless the page holds nothing yet: then it prints and overflows). Some bands go
// together: a master row with the group header and first row of the detail it introduces, a
// group header with its first row, a group footer with its group's last row; when the later one
// does not fit, the earlier ones move to the new page with it (a run that would not fit on an
// empty page, or that shows the page number, breaks as any band does).
//
// Within a band each object is laid out by its kind (ReportItem: a stretching text grows with its
// wrapped lines, say); objects set to shift move down when an object above them grows into them,
// and a band that may stretch grows to hold them; objects that reach to the band then do so.
//
// Variables are asked of the value event each time a text shows them, with an invalid QVariant: a
// variable the event leaves unset shows empty. DATE and TIME are those of runMoment.
//
// Streaming (Run with a sink): each page goes to the sink as soon as it is complete — nothing laid
// out later changes it — and is then dropped, so a run of any length holds one page at a time. The
// report's expressions need no second pass for that: the page number is known as each page is
// laid out. Only TOTALPAGES# counts the pages to come: a run that shows it keeps its pages until the
// last is made, and then hands them over one by one.
//
// Errors (zentra::Error, Spanish): a dataset the definition uses that has no source, a field its
// source does not have (when the source knows its fields), and whatever a source throws while it
// moves (a dataset's after-scroll handler failing, say) go out of Run; the sources stay where the
// failure left them.
#include "IReportDataSource.h"
#include "ReportDefinition.h"
#include "ReportDocument.h"
#include <QDateTime>
#include <QHash>
#include <functional>

namespace zentra {

class ReportLayout {
public:
    using ValueEvent = std::function<void(const QString& VarName, QVariant& Value)>;

    // Nothing is owned; definition, sources and event must stay valid during Run.
    ReportLayout(const ReportDefinition& definition, const QHash<QString, IReportDataSource*>& sources,
                 ValueEvent onGetValue, const QDateTime& runMoment);
    ~ReportLayout();

    // The whole report, every page kept.
    ReportDocument Run();
    // The document the sink gets holds the page just completed alone (PageAt(0)), with every style
    // and picture of the run so far; it is the same object on every call. pageNumber counts from
    // 1. A sink that returns false stops the run there (the sources stay where it stopped); a throw
    // from it goes out of Run. The number of pages handed over.
    using PageSink = std::function<bool(const ReportDocument& document, int pageNumber)>;
    int Run(const PageSink& sink);

private:
    struct State;
    const ReportDefinition& m_definition;
    QHash<QString, IReportDataSource*> m_sources;
    ValueEvent m_onGetValue;
    QDateTime m_runMoment;
};

}  // namespace zentra
