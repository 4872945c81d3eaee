/*
 * Draws pages through a chain in which ReportPainter paints on a QPainter, which feeds a
 * QPdfWriter, which writes to the SaveBesideFile's device. The writer and painter are made at the
 * first AddPage, because they need that page's size. Finish takes the chain down, appends the
 * document information to the same device and only then commits.
 */
#include "ReportPdfStream.h"
#include "Error.h"
#include "PdfInfoUpdate.h"
#include "ReportPainter.h"
#include "ReportPdfExporter.h"
#include "SaveBesideFile.h"
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace zentra {

namespace {

// Given to the writer and also used as the drawing scale, so the two must agree: 210 mm come to
// 210 * 1200 / 25.4, about 9921 units.
constexpr int kResolution = 1200;

QPageLayout LayoutFor(const QSizeF& mm)
{
    // QPageLayout turns the page itself, so the size is given upright: 297 x 210 mm becomes 210 x
    // 297 with Landscape. A square page counts as portrait.
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

ReportPdfStream::ReportPdfStream(const QString& path, const PdfExportSettings& settings, const QString& title)
    : m_path(path),
      m_title(title),
      m_producer(QStringLiteral("Qt ") + QLatin1String(qVersion())),
      m_settings(settings),
      m_created(QDateTime::currentDateTime()),
      m_file(std::make_unique<SaveBesideFile>(path))
{
}

ReportPdfStream::~ReportPdfStream()
{
    // Unfinished: the writer lets go of the file before the file is dropped.
    if (m_painter && m_painter->isActive()) m_painter->end();
    m_drawer.reset();
    m_painter.reset();
    m_writer.reset();
    if (m_file && !m_finished) m_file->Discard();
}

void ReportPdfStream::Begin(const QSizeF& firstPageMm)
{
    m_writer = std::make_unique<QPdfWriter>(&m_file->Device());
    m_writer->setResolution(kResolution);
    m_writer->setPdfVersion(m_settings.pdfA ? QPagedPaintDevice::PdfVersion_A1b : QPagedPaintDevice::PdfVersion_1_4);
    m_writer->setTitle(m_title);
    m_writer->setCreator(m_settings.creator);
    m_writer->setDocumentXmpMetadata(ReportPdfExporter::XmpMetadata(m_settings, m_title, m_producer, m_created));
    m_writer->setPageLayout(LayoutFor(firstPageMm));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get())) {
        // A refused write gives the more exact reason, so it is reported ahead of the general
        // message.
        m_file->CheckWritten();
        throw Error(QStringLiteral("No se pudo empezar el PDF «%1».").arg(m_path));
    }
    m_lastSize = firstPageMm;
}

void ReportPdfStream::AddPage(const ReportDocument& document, int index)
{
    if (m_finished) throw Error(QStringLiteral("El PDF «%1» ya está completo.").arg(m_path));
    const QSizeF size = document.PageAt(index).sizeMm;
    if (!m_painter) {
        Begin(size);
        m_document = &document;
        m_drawer = std::make_unique<ReportPainter>(document);
    } else {
        // Compared by address, since m_drawer keeps a reference to the first document and its
        // cached fonts.
        if (&document != m_document)
            throw Error(QStringLiteral("Las páginas del PDF «%1» no son de un mismo reporte.").arg(m_path));
        // The layout must change before newPage, which opens the next page with it.
        if (size != m_lastSize) m_writer->setPageLayout(LayoutFor(size));
        m_lastSize = size;
        m_writer->newPage();
    }
    m_drawer->DrawPage(*m_painter, index, QPointF(0, 0), kResolution / 25.4);
    ++m_pages;
}

void ReportPdfStream::Finish()
{
    // Without a page, Begin never ran and there is no painter to end.
    if (m_pages == 0) throw Error(QStringLiteral("El reporte no tiene páginas que exportar."));
    // Ending the painter makes the writer put out the rest of the PDF, so the checks and the
    // append below must come after it.
    m_painter->end();
    m_drawer.reset();
    m_painter.reset();
    m_writer.reset();
    // QPdfWriter does not tell a write the disk refused: the file does.
    m_file->CheckWritten();
    try {
        // Takes the same producer and creation time as the XMP packet, so both descriptions agree.
        PdfInfoUpdate::Append(
            m_file->Device(),
            {m_title, m_settings.author, m_settings.subject, m_settings.creator, m_producer, m_created});
    } catch (const Error&) {
        m_file->CheckWritten();
        throw;
    }
    m_file->Commit();
    // Set only after Commit returns, so an error on the way still has the destructor discard the
    // file.
    m_finished = true;
}

}  // namespace zentra
