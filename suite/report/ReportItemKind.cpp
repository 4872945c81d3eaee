/*
 * Gives item kinds and items their default behaviour, the text formats their descriptions share,
 * and the lookups from a stored code or a definition's element to the kind that handles it. Both
 * lookups go through kAll and give null when nothing matches.
 */
#include "ReportItemKind.h"
#include "ReportElementReader.h"
#include "ReportItem.h"
#include <QColor>
#include <array>

namespace zentra {

std::shared_ptr<const ReportItem> ReportItemKind::Read(ReportElementReader& reader, ReportDefinition::Object&) const
{
    // Must not return: there is no item to give back after it.
    reader.Unknown();
}

QRectF ReportItemKind::MarksRect(ReportPaint&, const ReportDocument::Item&, const QRectF& box) const { return box; }

bool ReportItemKind::Refers(const ReportDocument&, const ReportDocument::Item&) const { return true; }

QString ReportItemKind::ShownText(const ReportDocument::Item&) const { return QString(); }

QString ReportItemKind::Mm(double value) { return QString::number(value, 'f', 2); }

// HexRgb leaves the alpha out: 0x80FF0000 gives "#ff0000".
QString ReportItemKind::Colour(QRgb colour) { return QColor::fromRgba(colour).name(QColor::HexRgb); }

QString ReportItemKind::Quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
        else if (c == QLatin1Char('"')) out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else out += c;
    }
    return out + QLatin1Char('"');
}

void ReportItemRun::FitToBand(ReportPlacement&, double) const {}

void ReportItem::Check(const ReportDefinition&, const ReportDefinition::Object&, const ReportElementReader&) const {}

const ReportItemKind* ReportItemKinds::ForCode(quint8 code)
{
    // Built on the first call; 256 entries cover every quint8, so no code can index outside the
    // table.
    static const std::array<const ReportItemKind*, 256> byCode = [] {
        std::array<const ReportItemKind*, 256> table{};
        for (const auto kind : kAll) table[static_cast<quint8>(kind().Code())] = &kind();
        return table;
    }();
    return byCode[code];
}

const ReportItemKind* ReportItemKinds::ForElement(QStringView element)
{
    // A kind no definition writes has an empty element, which an empty name would otherwise match.
    if (element.isEmpty()) return nullptr;
    for (const auto kind : kAll)
        if (kind().Element() == element) return &kind();
    return nullptr;
}

}  // namespace zentra
