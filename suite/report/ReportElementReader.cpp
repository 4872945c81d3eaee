/*
 * Walks the XML of a report definition as a stream and turns attributes into checked values,
 * stopping at the first fault with an Error. The only position is the one m_xml holds: NextChild,
 * SkipEmpty and ReadText move it forward, while the attribute methods look at the start tag it
 * stands on. An element's attributes must therefore be read before going into its children, and
 * each child must be consumed up to its end tag before its parent asks for the next one.
 * CheckExpression is apart from this: it compares parsed expressions with the definition, wherever
 * the reader stands.
 */
#include "ReportElementReader.h"
#include "Error.h"
#include <QRegularExpression>
#include <algorithm>

namespace zentra {

ReportElementReader::ReportElementReader(const QByteArray& xml, QString sourceName)
    : m_xml(xml), m_source(std::move(sourceName))
{}

// Stops at the first tag of either sort, so an end tag left unread by a child's reader would be
// taken for the end of the parent and its remaining children would be lost.
bool ReportElementReader::NextChild()
{
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) return true;
        if (t == QXmlStreamReader::EndElement) return false;
        // Indentation between elements is let through, as are comments and processing
        // instructions; other loose text is a fault.
        if (t == QXmlStreamReader::Characters && !m_xml.isWhitespace())
            Fail(QStringLiteral("hay texto fuera de los elementos: «%1»").arg(m_xml.text().toString().trimmed()));
    }
    // The loop also ends when the parser gives up, because atEnd() is true after an error; without
    // this check broken XML would look like an element with no more children.
    if (m_xml.hasError()) XmlFail();
    return false;
}

void ReportElementReader::SkipEmpty()
{
    // Taken before moving on: once NextChild succeeds, Element() already names the child, and the
    // message needs both names.
    const QString el = Element();
    if (NextChild()) Fail(QStringLiteral("«%1» no admite el elemento «%2»").arg(el, Element()));
}

QString ReportElementReader::ReadText()
{
    // A child element raises UnexpectedElementError in the parser, which XmlFail then words; on
    // success the reader is left on the end tag, as after a NextChild that gave false.
    const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (m_xml.hasError()) XmlFail();
    return text;
}

void ReportElementReader::CheckXml() const
{
    if (m_xml.hasError()) XmlFail();
}

void ReportElementReader::XmlFail() const
{
    // The parser's own error text is not shown; its error code picks a Spanish reason, and Fail
    // adds the line the parser had reached.
    QString why;
    switch (m_xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        why = QStringLiteral("el archivo termina antes de cerrar todos sus elementos");
        break;
    case QXmlStreamReader::NotWellFormedError:
        why = QStringLiteral("el XML no está bien formado (etiquetas sin cerrar, comillas o caracteres no válidos)");
        break;
    case QXmlStreamReader::UnexpectedElementError:
        why = QStringLiteral("hay un elemento inesperado");
        break;
    default:
        why = QStringLiteral("el XML no se puede leer");
        break;
    }
    Fail(why);
}

void ReportElementReader::FailAt(int line, const QString& why) const
{
    throw Error(
        QStringLiteral("Error en la definición del reporte «%1», línea %2: %3.").arg(m_source).arg(line).arg(why));
}

void ReportElementReader::Unknown() const
{
    Fail(QStringLiteral("elemento desconocido «%1»").arg(Element()));
}

void ReportElementReader::Allow(std::initializer_list<QString> names) const
{
    // Compares exactly, so an attribute in another case is refused rather than ignored, and a
    // misspelt optional one cannot silently fall back to its default.
    const QString element = Element();
    for (const QXmlStreamAttribute& a : m_xml.attributes()) {
        const QString n = a.name().toString();
        if (std::find(names.begin(), names.end(), n) == names.end())
            Fail(QStringLiteral("«%1» no tiene el atributo «%2»").arg(element, n));
    }
}

void ReportElementReader::AllowItem(std::initializer_list<QString> own) const
{
    // Kept in step with ReadPlace, which reads these five: a name missing here would be refused
    // before it could be read.
    static const QString common[] = {QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"),
                                     QStringLiteral("width"), QStringLiteral("height")};
    const QString element = Element();
    for (const QXmlStreamAttribute& a : m_xml.attributes()) {
        const QString n = a.name().toString();
        if (std::find(std::begin(common), std::end(common), n) == std::end(common)
            && std::find(own.begin(), own.end(), n) == own.end())
            Fail(QStringLiteral("«%1» no tiene el atributo «%2»").arg(element, n));
    }
}

QString ReportElementReader::Optional(const QString& name, const QString& fallback) const
{
    // The fallback is for an absent attribute only; one written as empty gives an empty string.
    return Has(name) ? m_xml.attributes().value(name).toString() : fallback;
}

QString ReportElementReader::Required(const QString& name) const
{
    if (!Has(name)) Fail(QStringLiteral("falta el atributo «%1» en «%2»").arg(name, Element()));
    return m_xml.attributes().value(name).toString();
}

double ReportElementReader::Number(const QString& name, double fallback, bool required, double minimum) const
{
    if (!Has(name)) {
        // Required throws here, since the attribute is known to be absent, so the fallback below
        // is reached by optional attributes only.
        if (required) Required(name);
        return fallback;
    }
    const QString text = Optional(name);
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) Fail(QStringLiteral("el atributo «%1» debe ser un número (con punto decimal), no «%2»").arg(name, text));
    // The minimum itself is accepted: with a minimum of 0, "0" passes and "-0.1" fails.
    if (v < minimum)
        Fail(QStringLiteral("el atributo «%1» no puede ser menor que %2: «%3»").arg(name).arg(minimum).arg(text));
    return v;
}

bool ReportElementReader::Bool(const QString& name, bool fallback) const
{
    if (!Has(name)) return fallback;
    // Just these two lower-case words count; "1", "True" or an empty value is a fault, not the
    // fallback.
    const QString v = Optional(name);
    if (v == QLatin1String("true")) return true;
    if (v == QLatin1String("false")) return false;
    Fail(QStringLiteral("el atributo «%1» debe ser «true» o «false», no «%2»").arg(name, v));
}

QColor ReportElementReader::Colour(const QString& name) const
{
    if (!Has(name)) return QColor(Qt::black);
    const QString v = Optional(name);
    // The window-text colour of the system a report was designed on: black on paper, whatever
    // the desktop's theme.
    if (v == QLatin1String("black") || v == QLatin1String("windowText")) return QColor(Qt::black);
    // Checked before QColor sees it, because QColor would also take forms such as "#fff" or "red".
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (hex.match(v).hasMatch()) return QColor(v);
    Fail(QStringLiteral("el color «%1» no es válido (black, windowText o #rrggbb)").arg(v));
}

void ReportElementReader::ReadPlace(ReportDefinition::Object& o, double minimumSize) const
{
    // The name may be absent and stays empty; the four measures are required. Left and top keep
    // the wide default minimum, so they may be negative.
    o.name = Optional(QStringLiteral("name"));
    o.leftMm = Millimetres(QStringLiteral("left"));
    o.topMm = Millimetres(QStringLiteral("top"));
    o.widthMm = Millimetres(QStringLiteral("width"), 0, true, minimumSize);
    o.heightMm = Millimetres(QStringLiteral("height"), 0, true, minimumSize);
}

// Takes the line from the caller because a band may be declared after the expression that names
// it: the check has to wait for the whole definition, when the reader has moved on.
void ReportElementReader::CheckExpression(const ReportDefinition& def, const ReportExpression& e, int line) const
{
    using P = ReportExpression::Kind;
    for (const ReportExpression::Part& p : e.Parts()) {
        // A Sum goes through this check and the band check below; literals, page numbers, date and
        // time need neither.
        if ((p.kind == P::Field || p.kind == P::Sum) && !def.dataSets.contains(p.dataSet))
            FailAt(line,
                   QStringLiteral("«%1» no está entre los conjuntos de datos del reporte (%2)")
                       .arg(p.dataSet,
                            def.dataSets.isEmpty() ? QStringLiteral("no declara ninguno")
                                                   : def.dataSets.join(QStringLiteral(", "))));
        if (p.kind == P::Variable && !def.IsVariable(p.text))
            FailAt(line, QStringLiteral("«%1» no es una variable del reporte ni una de sus funciones").arg(p.text));
        if (p.kind == P::Sum || p.kind == P::Count) {
            const ReportDefinition::Band* b = def.FindBand(p.band);
            const char* fn = p.kind == P::Sum ? "SUM" : "COUNT";
            if (!b)
                FailAt(line,
                       QStringLiteral("%1 se refiere a la banda «%2», que no existe").arg(QLatin1String(fn), p.band));
            // Only master and detail bands qualify, so a SUM over a header or footer band stops
            // here, with the band's name in the message.
            if (b->kind != ReportDefinition::BandKind::MasterData && b->kind != ReportDefinition::BandKind::DetailData)
                FailAt(line,
                       QStringLiteral("%1 se refiere a «%2», que no es una banda de datos")
                           .arg(QLatin1String(fn), p.band));
        }
    }
}

}  // namespace zentra
