/*
 * Feeds the pages of a finished document, in order, to a ReportPdfStream, and builds the XMP
 * packet that the stream embeds when its first page begins. Leaving Export before Finish destroys
 * the stream, which discards what was written.
 */
#include "ReportPdfExporter.h"
#include "Error.h"
#include "ReportPdfStream.h"

namespace zentra {

namespace {

// Escapes the markup characters, so a title such as A & B cannot break the XML.
QString Xml(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

QByteArray ReportPdfExporter::XmpMetadata(const PdfExportSettings& settings, const QString& title,
                                          const QString& producer, const QDateTime& created)
{
    QString x = QStringLiteral(
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
        "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"");
    if (settings.pdfA) x += QStringLiteral(" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"");
    x += QStringLiteral(">\n");
    // Each value goes into its own literal before that is joined to the rest, so a %1 typed in a
    // title stays plain text. Empty fields leave their element out.
    if (!title.isEmpty())
        x += QStringLiteral("   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
                 .arg(Xml(title));
    if (!settings.author.isEmpty())
        x += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                 .arg(Xml(settings.author));
    if (!settings.subject.isEmpty())
        x += QStringLiteral(
                 "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                 .arg(Xml(settings.subject));
    if (!settings.creator.isEmpty())
        x += QStringLiteral("   <xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(Xml(settings.creator));
    // With a fixed offset the ISO text carries it, such as -05:00; a plain local time would print
    // none.
    x += QStringLiteral("   <xmp:CreateDate>%1</xmp:CreateDate>\n")
             .arg(created.toOffsetFromUtc(created.offsetFromUtc()).toString(Qt::ISODate));
    x += QStringLiteral("   <pdf:Producer>%1</pdf:Producer>\n").arg(Xml(producer));
    // Has to agree with the PdfVersion_A1b that the stream sets under the same flag.
    if (settings.pdfA)
        x += QStringLiteral("   <pdfaid:part>1</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>\n");
    x += QStringLiteral("  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

bool ReportPdfExporter::Export(const ReportDocument& document, const QString& path, const PdfExportSettings& settings,
                               const QString& title, const ReportProgress& progress)
{
    // Checked before the stream exists, so an empty document never touches the folder.
    if (document.PageCount() == 0) throw Error(QStringLiteral("El reporte no tiene páginas que exportar."));
    ReportPdfStream file(path, settings, title);
    for (int i = 0; i < document.PageCount(); ++i) {
        file.AddPage(document, i);
        // Asked after each page is drawn, the last included: with 3 pages, a refusal at (3, 3)
        // still drops the file.
        if (progress && !progress(i + 1, document.PageCount())) return false;
    }
    file.Finish();
    return true;
}

}  // namespace zentra
