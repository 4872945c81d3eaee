#pragma once
// The reader a report definition is read with (ReportDefinitionReader), element by element, and
// what each item kind reads its own element with (ReportItemKind::Read). It stands on one element
// at a time; every fault names the line where it stands, or the line given, as
// zentra::Error "Error en la definición del reporte «NAME», línea N: <why>." (Spanish).
#include "ReportDefinition.h"
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <initializer_list>
#include <utility>

namespace zentra {

class ReportElementReader {
public:
    // sourceName is the name the messages give (a file name).
    ReportElementReader(const QByteArray& xml, QString sourceName);

    // --- walking
    // The next child element of the current one (at the start: the root); false at its end tag.
    bool NextChild();
    // The element ends here: no child elements (its end tag is read).
    void SkipEmpty();
    // The element's text exactly, line breaks included, up to its end tag; no child elements.
    QString ReadText();
    QString Element() const { return m_xml.name().toString(); }
    int Line() const { return static_cast<int>(m_xml.lineNumber()); }
    // Throws when the XML could not be read to here.
    void CheckXml() const;

    // --- faults
    [[noreturn]] void Fail(const QString& why) const { FailAt(Line(), why); }
    [[noreturn]] void FailAt(int line, const QString& why) const;
    [[noreturn]] void Unknown() const;

    // --- attributes of the element
    // Any other attribute is a fault.
    void Allow(std::initializer_list<QString> names) const;
    bool Has(const QString& name) const { return m_xml.attributes().hasAttribute(name); }
    QString Optional(const QString& name, const QString& fallback = QString()) const;
    QString Required(const QString& name) const;
    // A number written with a decimal point; below minimum is a fault.
    double Number(const QString& name, double fallback, bool required, double minimum) const;
    double Millimetres(const QString& name, double fallback = 0, bool required = true, double minimum = -1e9) const
    {
        return Number(name, fallback, required, minimum);
    }
    bool Bool(const QString& name, bool fallback) const;
    // One of the words given, each standing for its value.
    template <class E>
    E Choice(const QString& name, E fallback, std::initializer_list<std::pair<const char*, E>> options) const
    {
        if (!Has(name)) return fallback;
        const QString v = Optional(name);
        QStringList valid;
        for (const auto& [text, value] : options) {
            if (v == QLatin1String(text)) return value;
            valid << QLatin1String(text);
        }
        Fail(QStringLiteral("el atributo «%1» no admite «%2» (se admite: %3)")
                 .arg(name, v, valid.join(QStringLiteral(", "))));
    }
    // black, windowText (black on paper, whatever the desktop's theme) or #rrggbb; black when absent.
    QColor Colour(const QString& name) const;

    // --- an item's element: its name and its place in the band
    // Allow() with the attributes every item has (name, left, top, width, height) and these.
    void AllowItem(std::initializer_list<QString> own) const;
    // name, left, top, width and height into the object (width and height not below minimumSize).
    void ReadPlace(ReportDefinition::Object& object, double minimumSize = 0) const;

    // --- references, once the whole definition is read
    // Datasets, variables and the bands of SUM and COUNT must be the definition's own.
    void CheckExpression(const ReportDefinition& definition, const ReportExpression& expression, int line) const;

private:
    [[noreturn]] void XmlFail() const;
    QXmlStreamReader m_xml;
    QString m_source;
};

}  // namespace zentra
