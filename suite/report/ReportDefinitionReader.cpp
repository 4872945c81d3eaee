#include "ReportDefinitionReader.h"
#include "Error.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace zentra {

namespace {

using Def = ReportDefinition;

constexpr double kMmPerPx = 25.4 / 96.0;

const QStringList& PreviewButtons()
{
    static const QStringList names = {
        QStringLiteral("print"),     QStringLiteral("load"),  QStringLiteral("save"),      QStringLiteral("export"),
        QStringLiteral("zoom"),      QStringLiteral("find"),  QStringLiteral("outline"),   QStringLiteral("pageSetup"),
        QStringLiteral("tools"),     QStringLiteral("edit"),  QStringLiteral("navigator"), QStringLiteral("quickExport")};
    return names;
}

// Walks the XML once; every fault names the line where the reader stands (or the element's).
class Parser {
public:
    Parser(const QByteArray& xml, QString sourceName) : m_xml(xml), m_source(std::move(sourceName)) {}

    Def Run()
    {
        Def def;
        if (!NextChild()) Fail(QStringLiteral("el archivo no tiene un elemento «report»"));
        if (m_xml.name() != QLatin1String("report"))
            Fail(QStringLiteral("el elemento raíz debe ser «report», no «%1»").arg(m_xml.name().toString()));
        Allow({QStringLiteral("name"), QStringLiteral("title")});
        def.name = Required(QStringLiteral("name"));
        def.title = Optional(QStringLiteral("title"));
        bool havePage = false;
        while (NextChild()) {
            const QString el = m_xml.name().toString();
            if (el == QLatin1String("page")) {
                ReadPage(def.page);
                havePage = true;
            } else if (el == QLatin1String("datasets")) {
                ReadDataSets(def);
            } else if (el == QLatin1String("variables")) {
                ReadVariables(def);
            } else if (el == QLatin1String("engine")) {
                ReadEngine(def);
            } else if (el == QLatin1String("band")) {
                def.bands.push_back(ReadBand());
            } else {
                Unknown();
            }
        }
        if (m_xml.hasError()) XmlFail();
        if (!havePage) FailAt(1, QStringLiteral("falta el elemento «page» con el tamaño y los márgenes de la página"));
        Validate(def);
        return def;
    }

private:
    // --- reading primitives
    // The next child element of the current one (at the start: the root); false at its end tag.
    bool NextChild()
    {
        while (!m_xml.atEnd()) {
            const auto t = m_xml.readNext();
            if (t == QXmlStreamReader::StartElement) return true;
            if (t == QXmlStreamReader::EndElement) return false;
            if (t == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                Fail(QStringLiteral("hay texto fuera de los elementos: «%1»").arg(m_xml.text().toString().trimmed()));
        }
        if (m_xml.hasError()) XmlFail();
        return false;
    }

    void SkipEmpty()
    {
        const QString el = m_xml.name().toString();
        if (NextChild()) Fail(QStringLiteral("«%1» no admite el elemento «%2»").arg(el, m_xml.name().toString()));
    }

    [[noreturn]] void XmlFail()
    {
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

    [[noreturn]] void Fail(const QString& why) { FailAt(static_cast<int>(m_xml.lineNumber()), why); }
    [[noreturn]] void FailAt(int line, const QString& why) const
    {
        throw Error(QStringLiteral("Error en la definición del reporte «%1», línea %2: %3.").arg(m_source).arg(line).arg(why));
    }

    [[noreturn]] void Unknown()
    {
        Fail(QStringLiteral("elemento desconocido «%1»").arg(m_xml.name().toString()));
    }

    void Allow(std::initializer_list<QString> names)
    {
        const QString element = m_xml.name().toString();
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            const QString n = a.name().toString();
            if (std::find(names.begin(), names.end(), n) == names.end())
                Fail(QStringLiteral("«%1» no tiene el atributo «%2»").arg(element, n));
        }
    }

    bool Has(const QString& name) const { return m_xml.attributes().hasAttribute(name); }
    QString Optional(const QString& name, const QString& fallback = QString()) const
    {
        return Has(name) ? m_xml.attributes().value(name).toString() : fallback;
    }
    QString Required(const QString& name)
    {
        if (!Has(name)) Fail(QStringLiteral("falta el atributo «%1» en «%2»").arg(name, m_xml.name().toString()));
        return m_xml.attributes().value(name).toString();
    }

    double Number(const QString& name, double fallback, bool required, double minimum)
    {
        if (!Has(name)) {
            if (required) Required(name);
            return fallback;
        }
        const QString text = Optional(name);
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok) Fail(QStringLiteral("el atributo «%1» debe ser un número (con punto decimal), no «%2»").arg(name, text));
        if (v < minimum) Fail(QStringLiteral("el atributo «%1» no puede ser menor que %2: «%3»").arg(name).arg(minimum).arg(text));
        return v;
    }
    double Millimetres(const QString& name, double fallback = 0, bool required = true, double minimum = -1e9)
    {
        return Number(name, fallback, required, minimum);
    }

    bool Bool(const QString& name, bool fallback)
    {
        if (!Has(name)) return fallback;
        const QString v = Optional(name);
        if (v == QLatin1String("true")) return true;
        if (v == QLatin1String("false")) return false;
        Fail(QStringLiteral("el atributo «%1» debe ser «true» o «false», no «%2»").arg(name, v));
    }

    template <class E>
    E Choice(const QString& name, E fallback, std::initializer_list<std::pair<const char*, E>> options)
    {
        if (!Has(name)) return fallback;
        const QString v = Optional(name);
        QStringList valid;
        for (const auto& [text, value] : options) {
            if (v == QLatin1String(text)) return value;
            valid << QLatin1String(text);
        }
        Fail(QStringLiteral("el atributo «%1» no admite «%2» (se admite: %3)").arg(name, v, valid.join(QStringLiteral(", "))));
    }

    QColor Colour(const QString& name)
    {
        if (!Has(name)) return QColor(Qt::black);
        const QString v = Optional(name);
        // The window-text colour of the system a report was designed on: black on paper, whatever
        // the desktop's theme.
        if (v == QLatin1String("black") || v == QLatin1String("windowText")) return QColor(Qt::black);
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (hex.match(v).hasMatch()) return QColor(v);
        Fail(QStringLiteral("el color «%1» no es válido (black, windowText o #rrggbb)").arg(v));
    }

    // --- elements
    void ReadPage(Def::Page& page)
    {
        Allow({QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("left"), QStringLiteral("top"),
               QStringLiteral("right"), QStringLiteral("bottom")});
        page.widthMm = Millimetres(QStringLiteral("width"), 0, true, 1);
        page.heightMm = Millimetres(QStringLiteral("height"), 0, true, 1);
        page.leftMm = Millimetres(QStringLiteral("left"), 0, false, 0);
        page.topMm = Millimetres(QStringLiteral("top"), 0, false, 0);
        page.rightMm = Millimetres(QStringLiteral("right"), 0, false, 0);
        page.bottomMm = Millimetres(QStringLiteral("bottom"), 0, false, 0);
        if (page.leftMm + page.rightMm >= page.widthMm || page.topMm + page.bottomMm >= page.heightMm)
            Fail(QStringLiteral("los márgenes no dejan espacio en la página"));
        SkipEmpty();
    }

    void ReadDataSets(Def& def)
    {
        Allow({});
        while (NextChild()) {
            if (m_xml.name() != QLatin1String("dataset")) Unknown();
            Allow({QStringLiteral("name")});
            const QString name = Required(QStringLiteral("name"));
            if (def.dataSets.contains(name)) Fail(QStringLiteral("el conjunto de datos «%1» se declara dos veces").arg(name));
            def.dataSets << name;
            SkipEmpty();
        }
    }

    void ReadVariables(Def& def)
    {
        Allow({});
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        while (NextChild()) {
            if (m_xml.name() != QLatin1String("group")) Unknown();
            Allow({QStringLiteral("name")});
            Def::VariableGroup group;
            group.name = Required(QStringLiteral("name"));
            while (NextChild()) {
                if (m_xml.name() != QLatin1String("variable")) Unknown();
                // Declared without value: the value event supplies it.
                Allow({QStringLiteral("name")});
                const QString name = Required(QStringLiteral("name"));
                if (!ident.match(name).hasMatch()) Fail(QStringLiteral("«%1» no es un nombre de variable válido").arg(name));
                if (def.IsVariable(name) || group.variables.contains(name))
                    Fail(QStringLiteral("la variable «%1» se declara dos veces").arg(name));
                group.variables << name;
                SkipEmpty();
            }
            def.variableGroups.push_back(std::move(group));
        }
    }

    void ReadEngine(Def& def)
    {
        Allow({QStringLiteral("printer"), QStringLiteral("valueEvent")});
        def.printer = Optional(QStringLiteral("printer"), def.printer);
        def.valueEvent = Optional(QStringLiteral("valueEvent"));
        while (NextChild()) {
            const QString el = m_xml.name().toString();
            if (el == QLatin1String("script")) {
                Allow({});
                const int line = static_cast<int>(m_xml.lineNumber());
                def.script = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (m_xml.hasError()) XmlFail();
                if (!def.script.trimmed().isEmpty())
                    FailAt(line, QStringLiteral("el reporte no puede llevar un guion propio: este motor no ejecuta guiones"));
            } else if (el == QLatin1String("preview")) {
                ReadPreview(def.preview);
            } else if (el == QLatin1String("pdfExport")) {
                ReadPdf(def.pdf);
            } else {
                Unknown();
            }
        }
    }

    void ReadPreview(Def::Preview& preview)
    {
        Allow({QStringLiteral("allowEdit"), QStringLiteral("zoom"), QStringLiteral("buttons")});
        preview.allowEdit = Bool(QStringLiteral("allowEdit"), false);
        preview.zoomPercent = static_cast<int>(Number(QStringLiteral("zoom"), 100, false, 10));
        if (preview.zoomPercent > 800) Fail(QStringLiteral("el zoom no puede pasar de 800"));
        preview.buttons = Optional(QStringLiteral("buttons"), PreviewButtons().join(QLatin1Char(' ')))
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& b : preview.buttons)
            if (!PreviewButtons().contains(b))
                Fail(QStringLiteral("la vista previa no tiene el botón «%1» (se admite: %2)").arg(b, PreviewButtons().join(QStringLiteral(", "))));
        SkipEmpty();
    }

    void ReadPdf(PdfExportSettings& s)
    {
        Allow({QStringLiteral("useFileCache"), QStringLiteral("showProgress"), QStringLiteral("overwritePrompt"),
               QStringLiteral("dataOnly"), QStringLiteral("printOptimized"), QStringLiteral("outline"),
               QStringLiteral("background"), QStringLiteral("htmlTags"), QStringLiteral("quality"),
               QStringLiteral("transparency"), QStringLiteral("author"), QStringLiteral("subject"),
               QStringLiteral("creator"), QStringLiteral("permissions"), QStringLiteral("hideToolbar"),
               QStringLiteral("hideMenubar"), QStringLiteral("hideWindowUI"), QStringLiteral("fitWindow"),
               QStringLiteral("centerWindow"), QStringLiteral("printScaling"), QStringLiteral("pdfA")});
        s.useFileCache = Bool(QStringLiteral("useFileCache"), s.useFileCache);
        s.showProgress = Bool(QStringLiteral("showProgress"), s.showProgress);
        s.overwritePrompt = Bool(QStringLiteral("overwritePrompt"), s.overwritePrompt);
        s.htmlTags = Bool(QStringLiteral("htmlTags"), s.htmlTags);
        s.transparency = Bool(QStringLiteral("transparency"), s.transparency);
        s.pdfA = Bool(QStringLiteral("pdfA"), s.pdfA);
        s.quality = static_cast<int>(Number(QStringLiteral("quality"), s.quality, false, 1));
        if (s.quality > 100) Fail(QStringLiteral("la calidad de las imágenes va de 1 a 100"));
        s.author = Optional(QStringLiteral("author"), s.author);
        s.subject = Optional(QStringLiteral("subject"), s.subject);
        s.creator = Optional(QStringLiteral("creator"), s.creator);
        if (Has(QStringLiteral("permissions"))) {
            const QStringList p = Optional(QStringLiteral("permissions")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& x : p)
                if (x != QLatin1String("print") && x != QLatin1String("modify") && x != QLatin1String("copy") &&
                    x != QLatin1String("annotate"))
                    Fail(QStringLiteral("el permiso «%1» no existe (print, modify, copy, annotate)").arg(x));
            s.allowPrint = p.contains(QStringLiteral("print"));
            s.allowModify = p.contains(QStringLiteral("modify"));
            s.allowCopy = p.contains(QStringLiteral("copy"));
            s.allowAnnotate = p.contains(QStringLiteral("annotate"));
            // Withholding a permission needs an encrypted file, which this export does not write.
            if (!(s.allowPrint && s.allowModify && s.allowCopy && s.allowAnnotate))
                Fail(QStringLiteral("la exportación a PDF no cifra el archivo, así que no puede negar permisos"));
        }
        // Settings this export does not offer: refused on rather than silently ignored.
        const std::pair<const char*, bool*> unsupported[] = {
            {"dataOnly", &s.dataOnly},         {"printOptimized", &s.printOptimized}, {"outline", &s.outline},
            {"background", &s.background},     {"hideToolbar", &s.hideToolbar},       {"hideMenubar", &s.hideMenubar},
            {"hideWindowUI", &s.hideWindowUI}, {"fitWindow", &s.fitWindow},           {"centerWindow", &s.centerWindow},
            {"printScaling", &s.printScaling}};
        for (const auto& [name, flag] : unsupported) {
            *flag = Bool(QLatin1String(name), false);
            if (*flag) Fail(QStringLiteral("la exportación a PDF no admite «%1» activado").arg(QLatin1String(name)));
        }
        SkipEmpty();
    }

    Def::Band ReadBand()
    {
        Allow({QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("height"), QStringLiteral("stretch"),
               QStringLiteral("dataset"), QStringLiteral("master"), QStringLiteral("condition"), QStringLiteral("data"),
               QStringLiteral("group")});
        Def::Band b;
        b.line = static_cast<int>(m_xml.lineNumber());
        b.name = Required(QStringLiteral("name"));
        Required(QStringLiteral("type"));
        using K = Def::BandKind;
        b.kind = Choice<K>(QStringLiteral("type"), K::MasterData,
                           {{"pageHeader", K::PageHeader},
                            {"columnHeader", K::ColumnHeader},
                            {"masterData", K::MasterData},
                            {"groupHeader", K::GroupHeader},
                            {"detailData", K::DetailData},
                            {"groupFooter", K::GroupFooter},
                            {"reportSummary", K::ReportSummary},
                            {"pageFooter", K::PageFooter}});
        b.heightMm = Millimetres(QStringLiteral("height"), 0, true, 0);
        b.canStretch = Bool(QStringLiteral("stretch"), false);
        const auto only = [&](const QString& attr, bool allowed) {
            if (Has(attr) && !allowed) Fail(QStringLiteral("una banda «%1» no lleva el atributo «%2»").arg(Optional(QStringLiteral("type")), attr));
        };
        const bool data = b.kind == K::MasterData || b.kind == K::DetailData;
        only(QStringLiteral("dataset"), data);
        only(QStringLiteral("master"), b.kind == K::DetailData);
        only(QStringLiteral("condition"), b.kind == K::GroupHeader);
        only(QStringLiteral("data"), b.kind == K::GroupHeader);
        only(QStringLiteral("group"), b.kind == K::GroupFooter);
        if (data) b.dataSet = Required(QStringLiteral("dataset"));
        if (b.kind == K::DetailData) b.master = Required(QStringLiteral("master"));
        if (b.kind == K::GroupHeader) {
            b.data = Required(QStringLiteral("data"));
            try {
                b.condition = ReportExpression::ParseTerm(Required(QStringLiteral("condition")));
            } catch (const Error& e) {
                Fail(QStringLiteral("condición del grupo «%1»: %2").arg(b.name, e.Message()));
            }
        }
        if (b.kind == K::GroupFooter) b.group = Required(QStringLiteral("group"));
        while (NextChild()) b.objects.push_back(ReadObject());
        return b;
    }

    void Place(Def::Object& o, double minimumSize)
    {
        o.leftMm = Millimetres(QStringLiteral("left"));
        o.topMm = Millimetres(QStringLiteral("top"));
        o.widthMm = Millimetres(QStringLiteral("width"), 0, true, minimumSize);
        o.heightMm = Millimetres(QStringLiteral("height"), 0, true, minimumSize);
    }

    Def::Object ReadObject()
    {
        Def::Object o;
        o.line = static_cast<int>(m_xml.lineNumber());
        const QString el = m_xml.name().toString();
        if (el == QLatin1String("text")) {
            Allow({QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
                   QStringLiteral("height"), QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("style"),
                   QStringLiteral("color"), QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wrap"),
                   QStringLiteral("stretch"), QStringLiteral("shift")});
            o.kind = Def::ObjectKind::Text;
            o.name = Optional(QStringLiteral("name"));
            Place(o, 0);
            o.fontFamily = Optional(QStringLiteral("font"), o.fontFamily);
            o.fontSizePt = Number(QStringLiteral("size"), o.fontSizePt, false, 1);
            const QStringList style = Optional(QStringLiteral("style")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& s : style) {
                if (s == QLatin1String("bold")) o.bold = true;
                else if (s == QLatin1String("italic")) o.italic = true;
                else if (s != QLatin1String("regular"))
                    Fail(QStringLiteral("el estilo «%1» no existe (regular, bold, italic)").arg(s));
            }
            o.color = Colour(QStringLiteral("color"));
            using H = Def::HAlign;
            using V = Def::VAlign;
            o.hAlign = Choice<H>(QStringLiteral("align"), H::Left, {{"left", H::Left}, {"center", H::Center}, {"right", H::Right}});
            o.vAlign = Choice<V>(QStringLiteral("valign"), V::Top, {{"top", V::Top}, {"center", V::Center}, {"bottom", V::Bottom}});
            o.wordWrap = Bool(QStringLiteral("wrap"), true);
            using S = Def::Stretch;
            o.stretch = Choice<S>(QStringLiteral("stretch"), S::None,
                                  {{"none", S::None}, {"band", S::ToBand}, {"content", S::WithContent}});
            o.shift = Choice<Def::Shift>(QStringLiteral("shift"), Def::Shift::Never,
                                         {{"never", Def::Shift::Never}, {"overlapped", Def::Shift::Overlapped}});
            const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError()) XmlFail();
            try {
                o.text = ReportExpression::Parse(content);
            } catch (const Error& e) {
                FailAt(o.line, e.Message());
            }
        } else if (el == QLatin1String("picture")) {
            Allow({QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
                   QStringLiteral("height"), QStringLiteral("dataset"), QStringLiteral("field"), QStringLiteral("center"),
                   QStringLiteral("transparent")});
            o.kind = Def::ObjectKind::Picture;
            o.name = Optional(QStringLiteral("name"));
            Place(o, 0);
            o.dataSet = Required(QStringLiteral("dataset"));
            o.field = Required(QStringLiteral("field"));
            o.center = Bool(QStringLiteral("center"), true);
            o.transparent = Bool(QStringLiteral("transparent"), false);
            SkipEmpty();
        } else if (el == QLatin1String("line")) {
            Allow({QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
                   QStringLiteral("height"), QStringLiteral("thickness"), QStringLiteral("color")});
            o.kind = Def::ObjectKind::Line;
            o.name = Optional(QStringLiteral("name"));
            Place(o, 0);
            o.thicknessMm = Thickness();
            o.color = Colour(QStringLiteral("color"));
            SkipEmpty();
        } else {
            Unknown();
        }
        return o;
    }

    double Thickness()
    {
        if (!Has(QStringLiteral("thickness"))) return 0.26;
        QString v = Optional(QStringLiteral("thickness")).trimmed();
        double factor = 1;
        if (v.endsWith(QLatin1String("px"))) {
            factor = kMmPerPx;
            v.chop(2);
        } else if (v.endsWith(QLatin1String("mm"))) {
            v.chop(2);
        }
        bool ok = false;
        const double t = v.toDouble(&ok);
        if (!ok || t <= 0)
            Fail(QStringLiteral("el grosor «%1» no es válido (un número positivo en mm o px: 0.53mm, 2px)").arg(Optional(QStringLiteral("thickness"))));
        return t * factor;
    }

    // --- references, once the whole file is read
    void Validate(const Def& def) const
    {
        using K = Def::BandKind;
        QSet<QString> names;
        QSet<int> singles;
        const Def::Band* master = nullptr;
        QSet<QString> groupedData, closedGroups, followedMasters;
        for (const Def::Band& b : def.bands) {
            if (names.contains(b.name)) FailAt(b.line, QStringLiteral("la banda «%1» se declara dos veces").arg(b.name));
            names.insert(b.name);
            if (b.kind == K::PageHeader || b.kind == K::ColumnHeader || b.kind == K::ReportSummary || b.kind == K::PageFooter) {
                if (singles.contains(static_cast<int>(b.kind))) FailAt(b.line, QStringLiteral("la banda «%1» repite una clase de banda que solo puede haber una vez").arg(b.name));
                singles.insert(static_cast<int>(b.kind));
            }
            if ((b.kind == K::MasterData || b.kind == K::DetailData) && !def.dataSets.contains(b.dataSet))
                FailAt(b.line, QStringLiteral("la banda «%1» recorre «%2», que no está entre los conjuntos de datos del reporte").arg(b.name, b.dataSet));
            if (b.kind == K::MasterData) {
                if (master) FailAt(b.line, QStringLiteral("solo se admite una banda maestra; «%1» sobra").arg(b.name));
                master = &b;
            }
            if (b.kind == K::DetailData) {
                const Def::Band* m = def.FindBand(b.master);
                if (!m || (m->kind != K::MasterData && m->kind != K::DetailData) || m == &b ||
                    !names.contains(b.master))
                    FailAt(b.line, QStringLiteral("la banda de detalle «%1» sigue a «%2», que no es una banda de datos anterior a ella").arg(b.name, b.master));
                if (followedMasters.contains(b.master))
                    FailAt(b.line, QStringLiteral("la banda «%1» ya tiene una banda de detalle").arg(b.master));
                followedMasters.insert(b.master);
            }
            if (b.kind == K::GroupHeader) {
                const Def::Band* d = def.FindBand(b.data);
                if (!d || (d->kind != K::MasterData && d->kind != K::DetailData))
                    FailAt(b.line, QStringLiteral("el grupo «%1» agrupa «%2», que no es una banda de datos").arg(b.name, b.data));
                if (groupedData.contains(b.data)) FailAt(b.line, QStringLiteral("la banda «%1» ya tiene un grupo").arg(b.data));
                groupedData.insert(b.data);
                CheckExpression(def, b.condition, b.line);
            }
            if (b.kind == K::GroupFooter) {
                const Def::Band* g = def.FindBand(b.group);
                if (!g || g->kind != K::GroupHeader)
                    FailAt(b.line, QStringLiteral("el pie de grupo «%1» cierra «%2», que no es un encabezado de grupo").arg(b.name, b.group));
                if (closedGroups.contains(b.group)) FailAt(b.line, QStringLiteral("el grupo «%1» ya tiene pie").arg(b.group));
                closedGroups.insert(b.group);
            }
            for (const Def::Object& o : b.objects) {
                if (o.kind == Def::ObjectKind::Text) CheckExpression(def, o.text, o.line);
                if (o.kind == Def::ObjectKind::Picture && !def.dataSets.contains(o.dataSet))
                    FailAt(o.line, QStringLiteral("la imagen toma «%1», que no está entre los conjuntos de datos del reporte").arg(o.dataSet));
            }
        }
    }

    void CheckExpression(const Def& def, const ReportExpression& e, int line) const
    {
        using P = ReportExpression::Kind;
        for (const ReportExpression::Part& p : e.Parts()) {
            if ((p.kind == P::Field || p.kind == P::Sum) && !def.dataSets.contains(p.dataSet))
                FailAt(line, QStringLiteral("«%1» no está entre los conjuntos de datos del reporte (%2)")
                                 .arg(p.dataSet, def.dataSets.isEmpty() ? QStringLiteral("no declara ninguno") : def.dataSets.join(QStringLiteral(", "))));
            if (p.kind == P::Variable && !def.IsVariable(p.text))
                FailAt(line, QStringLiteral("«%1» no es una variable del reporte ni una de sus funciones").arg(p.text));
            if (p.kind == P::Sum || p.kind == P::Count) {
                const Def::Band* b = def.FindBand(p.band);
                const char* fn = p.kind == P::Sum ? "SUM" : "COUNT";
                if (!b) FailAt(line, QStringLiteral("%1 se refiere a la banda «%2», que no existe").arg(QLatin1String(fn), p.band));
                if (b->kind != Def::BandKind::MasterData && b->kind != Def::BandKind::DetailData)
                    FailAt(line, QStringLiteral("%1 se refiere a «%2», que no es una banda de datos").arg(QLatin1String(fn), p.band));
            }
        }
    }

    QXmlStreamReader m_xml;
    QString m_source;
};

}  // namespace

ReportDefinition ReportDefinitionReader::ReadBytes(const QByteArray& xml, const QString& sourceName)
{
    return Parser(xml, sourceName).Run();
}

ReportDefinition ReportDefinitionReader::ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) throw Error(QStringLiteral("No se encuentra la definición del reporte «%1».").arg(path), ErrorCode::NotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede leer la definición del reporte «%1».").arg(path));
    return ReadBytes(file.readAll(), QFileInfo(path).fileName());
}

}  // namespace zentra
