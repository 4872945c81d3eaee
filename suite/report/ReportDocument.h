#pragma once
// A prepared report: pages of device-independent primitives, as the layout leaves them and every
// renderer (PDF, printer, preview) draws them. Coordinates are millimetres from the page's
// top-left corner (margins included). Texts hold their final lines (wrapping is done by the
// layout, so every device breaks them alike); fonts and pictures are kept once in tables and
// referred to by index, so a page costs its primitives only.
//
// Each primitive is of one of the item kinds (ReportItemKinds), which draws and tells it.
//
// ToText gives one line per page and per primitive, positions in mm to 0.01, for golden-file tests.
// Save/Load write and read our own binary format (the preview's "save/load prepared report");
// Load throws zentra::Error for a file that is not one or is damaged.
#include "ReportItemKinds.h"
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <vector>

class QIODevice;

namespace zentra {

class ReportDocument {
public:
    using Kind = ReportItemCode;
    enum class HAlign : quint8 { Left, Center, Right };
    enum class VAlign : quint8 { Top, Center, Bottom };

    struct TextStyle {
        QString family;       // as the definition asks ("Arial"); the renderers resolve the face
        double sizePt = 10;
        bool bold = false, italic = false;
        QRgb color = 0xff000000;
        bool operator==(const TextStyle& o) const
        {
            return family == o.family && sizePt == o.sizePt && bold == o.bold && italic == o.italic && color == o.color;
        }
    };

    struct Item {
        // What each field holds is its kind's matter; those of the kinds there are:
        QString text;              // Text: the lines, separated by '\n'
        float x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
        float lineWidth = 0;       // Line: thickness in mm
        qint32 index = -1;         // Text: style; Picture: image
        QRgb color = 0xff000000;   // Line, Fill
        Kind kind = Kind::Text;
        HAlign hAlign = HAlign::Left;
        VAlign vAlign = VAlign::Top;
        bool clip = false;         // Text: drawn clipped to its box (its text does not fit)
    };

    struct Page {
        QSizeF sizeMm;
        std::vector<Item> items;
    };

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const Page& PageAt(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    const std::vector<Page>& Pages() const { return m_pages; }
    Page& AddPage(const QSizeF& sizeMm);
    Page& LastPage() { return m_pages.back(); }
    Page& MutablePage(int index) { return m_pages.at(static_cast<size_t>(index)); }
    // Drops every page and keeps the styles and pictures (a page streamed out is not kept).
    void DropPages() { m_pages.clear(); }

    int AddStyle(const TextStyle& style);  // the index of an equal style when there is one
    const TextStyle& Style(int index) const { return m_styles.at(static_cast<size_t>(index)); }
    int StyleCount() const { return static_cast<int>(m_styles.size()); }
    // Keeps the picture once per distinct content (key: its bytes as read).
    int AddImage(const QImage& image, const QByteArray& key);
    const QImage& Image(int index) const { return m_images.at(static_cast<size_t>(index)); }
    int ImageCount() const { return static_cast<int>(m_images.size()); }

    // Bytes held by pages, primitives and their texts (what a page costs in memory).
    qint64 ApproximateBytes() const;

    QString ToText() const;

    void Save(QIODevice& device) const;             // throws Error when the device fails
    static ReportDocument Load(QIODevice& device);  // throws Error
    void SaveToFile(const QString& path) const;     // beside, then renamed; throws Error
    static ReportDocument LoadFromFile(const QString& path);

private:
    std::vector<Page> m_pages;
    std::vector<TextStyle> m_styles;
    std::vector<QImage> m_images;
    std::vector<QByteArray> m_imageKeys;
};

}  // namespace zentra
