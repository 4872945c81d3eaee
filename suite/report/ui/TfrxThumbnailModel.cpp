/*
 * Gives a list view one row per page and renders a page's picture when its decoration is asked
 * for. Pictures are cached by page index, so SetDocument empties the cache within the model reset:
 * the same index then means another page.
 */
#include "TfrxThumbnailModel.h"
#include "ReportPainter.h"
#include <QPainter>

namespace zentra {

// Each picture is inserted at the default cost of 1, so the limit is 200 pictures.
TfrxThumbnailModel::TfrxThumbnailModel(QObject* parent) : QAbstractListModel(parent), m_cache(200) {}

void TfrxThumbnailModel::SetDocument(std::shared_ptr<const ReportDocument> document)
{
    beginResetModel();
    m_document = std::move(document);
    m_cache.clear();
    endResetModel();
}

int TfrxThumbnailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_document ? 0 : m_document->PageCount();
}

QVariant TfrxThumbnailModel::data(const QModelIndex& index, int role) const
{
    if (!m_document || !index.isValid() || index.row() >= m_document->PageCount()) return QVariant();
    const int page = index.row();
    switch (role) {
    case Qt::DisplayRole: return QStringLiteral("Página %1").arg(page + 1);
    case Qt::ToolTipRole: return QStringLiteral("Ir a la página %1").arg(page + 1);
    case Qt::DecorationRole: {
        if (QPixmap* cached = m_cache.object(page)) return *cached;
        const QSizeF mm = m_document->PageAt(page).sizeMm;
        // A page of 210 x 297 mm becomes 110 x 155 pixels.
        const double dotsPerMm = kWidth / mm.width();
        QImage image(kWidth, static_cast<int>(mm.height() * dotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The block ends the painter before the image is converted.
            QPainter painter(&image);
            ReportPainter(*m_document).DrawPage(painter, page, QPointF(0, 0), dotsPerMm);
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
        }
        auto* pixmap = new QPixmap(QPixmap::fromImage(image));
        // Copied before the insert, which hands the pixmap to the cache; the copy shares its
        // pixels.
        const QPixmap copy = *pixmap;
        m_cache.insert(page, pixmap);
        return copy;
    }
    default: return QVariant();
    }
}

}  // namespace zentra
