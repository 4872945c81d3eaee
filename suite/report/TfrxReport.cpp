/*
 * Ties a definition, its data sources and the prepared pages together. Preparing runs a layout
 * over the sources and keeps the result as a shared, unchanging document, which later calls reuse
 * until a new definition or preparation drops it. Exporting takes those pages when present and
 * otherwise streams a fresh layout straight to the file.
 */
#include "TfrxReport.h"
#include "Error.h"
#include "ReportDefinitionReader.h"
#include "ReportLayout.h"
#include "ReportPdfExporter.h"
#include "ReportPdfStream.h"

namespace zentra {

TfrxReport::TfrxReport(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

TfrxReport::~TfrxReport() = default;

// The file is read in full before anything is replaced, so a failed read leaves definition and
// pages untouched.
void TfrxReport::LoadFromFile(const QString& path) { SetDefinition(ReportDefinitionReader::ReadFile(path)); }

void TfrxReport::LoadFromResource(const QString& resourcePath)
{
    // "report/a.xml" becomes ":/report/a.xml"; a path that already starts with a colon is used as
    // given.
    const QString path = resourcePath.startsWith(QLatin1Char(':')) ? resourcePath : QStringLiteral(":/") + resourcePath;
    LoadFromFile(path);
}

void TfrxReport::SetDefinition(const ReportDefinition& definition)
{
    m_definition = definition;
    m_loaded = true;
    // Pages laid out from the previous definition would no longer match it.
    m_pages.reset();
}

void TfrxReport::SetDataSet(const QString& name, IReportDataSource* source)
{
    if (source) m_sources.insert(name, source);
    else m_sources.remove(name);
}

void TfrxReport::PrepareReport()
{
    if (!m_loaded) throw Error(QStringLiteral("El reporte «%1» no tiene definición.").arg(objectName()));
    // Dropped before the layout runs, so if it throws, no outdated pages pass for the new result.
    m_pages.reset();
    const QDateTime moment = m_fixedMoment.isValid() ? m_fixedMoment : QDateTime::currentDateTime();
    ReportLayout layout(m_definition, m_sources, OnGetValue, moment);
    m_pages = std::make_shared<const ReportDocument>(layout.Run());
}

const ReportDocument& TfrxReport::PreparedPages() const
{
    static const ReportDocument none;
    return m_pages ? *m_pages : none;
}

void TfrxReport::EnsurePrepared()
{
    if (!m_pages) PrepareReport();
}

std::shared_ptr<const ReportDocument> TfrxReport::SharedPages()
{
    EnsurePrepared();
    return m_pages;
}

bool TfrxReport::ExportToPdf(const QString& path, const ReportProgress& progress)
{
    return ExportToPdf(path, m_definition.pdf, progress);
}

bool TfrxReport::ExportToPdf(const QString& path, const PdfExportSettings& settings, const ReportProgress& progress)
{
    if (m_pages) return ReportPdfExporter::Export(*m_pages, path, settings, m_definition.title, progress);
    if (!m_loaded) throw Error(QStringLiteral("El reporte «%1» no tiene definición.").arg(objectName()));
    // Nothing prepared: each page is laid out, drawn and dropped, so the export holds one page
    // whatever the length of the list.
    ReportPdfStream file(path, settings, m_definition.title);
    const QDateTime moment = m_fixedMoment.isValid() ? m_fixedMoment : QDateTime::currentDateTime();
    ReportLayout layout(m_definition, m_sources, OnGetValue, moment);
    bool cancelled = false;
    layout.Run([&](const ReportDocument& document, int pageNumber) {
        // The document passed in holds just the page now complete, so its index is 0 whatever
        // pageNumber says.
        file.AddPage(document, 0);
        // Without a progress callback this stays false, and the layout runs to its end.
        cancelled = progress && !progress(pageNumber, 0);
        return !cancelled;
    });
    // A cancelled export returns without calling Finish on the file.
    if (cancelled) return false;
    file.Finish();
    return true;
}

}  // namespace zentra
