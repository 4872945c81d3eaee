#pragma once
// The pages of a prepared report as small pictures for the preview's side list, drawn when a
// view first asks for one and kept in a bounded cache (a long report costs only what is seen).
#include "ReportDocument.h"
#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <memory>

namespace zentra {

class TfrxThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TfrxThumbnailModel(QObject* parent = nullptr);
    void SetDocument(std::shared_ptr<const ReportDocument> document);
    static constexpr int kWidth = 110;  // pixels

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const ReportDocument> m_document;
    mutable QCache<int, QPixmap> m_cache;
};

}  // namespace zentra
