/*
 * Turns the XML of a report into a ReportDefinition in two steps: Run walks the elements once and
 * fills the definition, then Validate checks the names by which bands refer to data sets and to
 * each other. The second step waits for the whole file because a band may name one that stands
 * after it. One reader is shared by all the methods, and each takes its element's attributes
 * before moving to the children. The first fault throws, so a caller gets a complete definition or
 * none. ReadFile only fetches the bytes and passes them to ReadBytes.
 */
#include "ReportDefinitionReader.h"
#include "Error.h"
#include "ReportElementReader.h"
#include "ReportItem.h"
#include "ReportItemKind.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace zentra {

namespace {

using Def = ReportDefinition;

// Serves ReadPreview both as the accepted names and as the default set, so a name added here is
// also switched on in definitions that do not list their buttons.
const QStringList& PreviewButtons()
{
    static const QStringList names = {
        QStringLiteral("print"), QStringLiteral("load"), QStringLiteral("save"),      QStringLiteral("export"),
        QStringLiteral("zoom"),  QStringLiteral("find"), QStringLiteral("outline"),   QStringLiteral("pageSetup"),
        QStringLiteral("tools"), QStringLiteral("edit"), QStringLiteral("navigator"), QStringLiteral("quickExport")};
    return names;
}

// Walks the XML once; every fault names the line where the reader stands (or the element's).
class Parser {
public:
    Parser(const QByteArray& xml, QString sourceName) : m_r(xml, std::move(sourceName)) {}

    // Enters the root, takes its children in whatever order they come and validates at the end. Of
    // the children only the page is demanded here; a report without data sets, variables, engine
    // settings or bands passes this method.
    Def Run()
    {
        Def def;
        if (!NextChild()) Fail(QStringLiteral("el archivo no tiene un elemento «report»"));
        if (m_r.Element() != QLatin1String("report"))
            Fail(QStringLiteral("el elemento raíz debe ser «report», no «%1»").arg(m_r.Element()));
        Allow({QStringLiteral("name"), QStringLiteral("title")});
        def.name = Required(QStringLiteral("name"));
        def.title = Optional(QStringLiteral("title"));
        bool havePage = false;
        while (NextChild()) {
            const QString el = m_r.Element();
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
        // The XML itself is checked first, so that a file that breaks off is not blamed for a
        // missing page or for a reference to a band that was never reached.
        m_r.CheckXml();
        if (!havePage) FailAt(1, QStringLiteral("falta el elemento «page» con el tamaño y los márgenes de la página"));
        Validate(def);
        return def;
    }

private:
    // --- reading primitives: the reader's
    bool NextChild() { return m_r.NextChild(); }
    void SkipEmpty() { m_r.SkipEmpty(); }
    // Being noreturn, these calls let the code after a test rely on its having passed: ReadObject
    // uses the kind straight after Unknown has dealt with a null one.
    [[noreturn]] void Fail(const QString& why) const { m_r.Fail(why); }
    [[noreturn]] void FailAt(int line, const QString& why) const { m_r.FailAt(line, why); }
    [[noreturn]] void Unknown() const { m_r.Unknown(); }
    void Allow(std::initializer_list<QString> names) const { m_r.Allow(names); }
    bool Has(const QString& name) const { return m_r.Has(name); }
    QString Optional(const QString& name, const QString& fallback = QString()) const
    {
        return m_r.Optional(name, fallback);
    }
    QString Required(const QString& name) const { return m_r.Required(name); }
    double Number(const QString& name, double fallback, bool required, double minimum) const
    {
        return m_r.Number(name, fallback, required, minimum);
    }
    // A length is required unless the caller says otherwise, and the default minimum of -1e9 lets
    // negative values through; callers that need a size or a margin pass 1 or 0.
    double Millimetres(const QString& name, double fallback = 0, bool required = true, double minimum = -1e9) const
    {
        return m_r.Millimetres(name, fallback, required, minimum);
    }
    bool Bool(const QString& name, bool fallback) const { return m_r.Bool(name, fallback); }
    template <class E>
    E Choice(const QString& name, E fallback, std::initializer_list<std::pair<const char*, E>> options) const
    {
        return m_r.Choice<E>(name, fallback, options);
    }

    // --- elements
    void ReadPage(Def::Page& page)
    {
        Allow({QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("left"), QStringLiteral("top"),
               QStringLiteral("right"), QStringLiteral("bottom")});
        // Width and height must be given and be at least 1 mm. A margin left out becomes 0, not
        // the 10 mm a Page starts with.
        page.widthMm = Millimetres(QStringLiteral("width"), 0, true, 1);
        page.heightMm = Millimetres(QStringLiteral("height"), 0, true, 1);
        page.leftMm = Millimetres(QStringLiteral("left"), 0, false, 0);
        page.topMm = Millimetres(QStringLiteral("top"), 0, false, 0);
        page.rightMm = Millimetres(QStringLiteral("right"), 0, false, 0);
        page.bottomMm = Millimetres(QStringLiteral("bottom"), 0, false, 0);
        // Equality is refused too: a width of 20 with left 10 and right 10 would leave bands 0 mm
        // wide. A width of 215.9 with the same margins leaves 195.9.
        if (page.leftMm + page.rightMm >= page.widthMm || page.topMm + page.bottomMm >= page.heightMm)
            Fail(QStringLiteral("los márgenes no dejan espacio en la página"));
        SkipEmpty();
    }

    void ReadDataSets(Def& def)
    {
        Allow({});
        while (NextChild()) {
            if (m_r.Element() != QLatin1String("dataset")) Unknown();
            Allow({QStringLiteral("name")});
            const QString name = Required(QStringLiteral("name"));
            // Names compare case-sensitively here and in Validate, so two spellings that differ in
            // case are two data sets.
            if (def.dataSets.contains(name))
                Fail(QStringLiteral("el conjunto de datos «%1» se declara dos veces").arg(name));
            // Bands are matched against this list only in Validate, so the datasets element may
            // stand before or after them.
            def.dataSets << name;
            SkipEmpty();
        }
    }

    void ReadVariables(Def& def)
    {
        Allow({});
        // ASCII letters, digits and underscore, not starting with a digit: gStCodUsua passes,
        // 2Total and año do not. Static, so the pattern is built once.
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        while (NextChild()) {
            if (m_r.Element() != QLatin1String("group")) Unknown();
            Allow({QStringLiteral("name")});
            Def::VariableGroup group;
            group.name = Required(QStringLiteral("name"));
            while (NextChild()) {
                if (m_r.Element() != QLatin1String("variable")) Unknown();
                // Declared without value: the value event supplies it.
                Allow({QStringLiteral("name")});
                const QString name = Required(QStringLiteral("name"));
                if (!ident.match(name).hasMatch())
                    Fail(QStringLiteral("«%1» no es un nombre de variable válido").arg(name));
                // A variable name is unique across all groups. IsVariable sees only the groups
                // already stored in def; the one being read is still a local, so its own names
                // need the second test.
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
        // An absent attribute leaves the printer the definition was created with.
        def.printer = Optional(QStringLiteral("printer"), def.printer);
        def.valueEvent = Optional(QStringLiteral("valueEvent"));
        while (NextChild()) {
            const QString el = m_r.Element();
            if (el == QLatin1String("script")) {
                Allow({});
                // Taken before the text is read, because reading moves the reader on; a script of
                // several lines is thus reported where it starts.
                const int line = m_r.Line();
                def.script = m_r.ReadText();
                // Blanks and line breaks alone count as empty, so a script element split over two
                // lines is accepted.
                if (!def.script.trimmed().isEmpty())
                    FailAt(line,
                           QStringLiteral("el reporte no puede llevar un guion propio: este motor no ejecuta guiones"));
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
        // The range is tested in two places: Number refuses less than 10 and the next line more
        // than 800. The cast drops decimals, so 99.9 becomes 99.
        preview.zoomPercent = static_cast<int>(Number(QStringLiteral("zoom"), 100, false, 10));
        if (preview.zoomPercent > 800) Fail(QStringLiteral("el zoom no puede pasar de 800"));
        // The default list is joined and split again so that it takes the same path as a written
        // one. Skipping empty parts lets names be separated by more than one space.
        preview.buttons = Optional(QStringLiteral("buttons"), PreviewButtons().join(QLatin1Char(' ')))
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& b : preview.buttons)
            if (!PreviewButtons().contains(b))
                Fail(QStringLiteral("la vista previa no tiene el botón «%1» (se admite: %2)")
                         .arg(b, PreviewButtons().join(QStringLiteral(", "))));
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
        // Each setting in this block falls back on the value already in s, so their defaults are
        // those of PdfExportSettings and are not repeated here.
        s.useFileCache = Bool(QStringLiteral("useFileCache"), s.useFileCache);
        s.showProgress = Bool(QStringLiteral("showProgress"), s.showProgress);
        s.overwritePrompt = Bool(QStringLiteral("overwritePrompt"), s.overwritePrompt);
        s.htmlTags = Bool(QStringLiteral("htmlTags"), s.htmlTags);
        s.transparency = Bool(QStringLiteral("transparency"), s.transparency);
        s.pdfA = Bool(QStringLiteral("pdfA"), s.pdfA);
        // The lower bound of 1 is enforced by Number, the upper one of 100 by the next line.
        s.quality = static_cast<int>(Number(QStringLiteral("quality"), s.quality, false, 1));
        if (s.quality > 100) Fail(QStringLiteral("la calidad de las imágenes va de 1 a 100"));
        s.author = Optional(QStringLiteral("author"), s.author);
        s.subject = Optional(QStringLiteral("subject"), s.subject);
        s.creator = Optional(QStringLiteral("creator"), s.creator);
        // Without the attribute the four flags keep what s holds and no test runs. When it is
        // present, all four words must be there, in any order: "print copy" leaves modify and
        // annotate false and is refused, and so is an empty list.
        if (Has(QStringLiteral("permissions"))) {
            const QStringList p = Optional(QStringLiteral("permissions")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Unknown words are looked for first, so a misspelt permission is reported as such and
            // not as one withheld.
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
        // Absent and false both store false, overwriting what s held; only an explicit true is a
        // fault. Each name is paired with its flag, so a setting that becomes supported must leave
        // this table and be read above with the others.
        for (const auto& [name, flag] : unsupported) {
            *flag = Bool(QLatin1String(name), false);
            if (*flag) Fail(QStringLiteral("la exportación a PDF no admite «%1» activado").arg(QLatin1String(name)));
        }
        SkipEmpty();
    }

    // Reads a band's attributes, refuses those that do not belong to its kind, then collects its
    // objects until the element ends. Names of data sets and other bands are only stored here;
    // Validate resolves them.
    Def::Band ReadBand()
    {
        Allow({QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("height"), QStringLiteral("stretch"),
               QStringLiteral("dataset"), QStringLiteral("master"), QStringLiteral("condition"), QStringLiteral("data"),
               QStringLiteral("group")});
        Def::Band b;
        // Kept in the band because Validate runs when the reader has already passed the whole file
        // and could no longer tell the place.
        b.line = m_r.Line();
        b.name = Required(QStringLiteral("name"));
        // Called only for its fault: without it a band lacking a type would silently become the
        // masterData given to Choice as fallback.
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
        // Zero is a valid height, a negative one is not.
        b.heightMm = Millimetres(QStringLiteral("height"), 0, true, 0);
        b.canStretch = Bool(QStringLiteral("stretch"), false);
        // Tests presence, not content, so even an empty attribute is refused in the wrong kind of
        // band: a pageHeader with dataset="" fails. The message quotes the type as the file writes
        // it.
        const auto only = [&](const QString& attr, bool allowed) {
            if (Has(attr) && !allowed)
                Fail(QStringLiteral("una banda «%1» no lleva el atributo «%2»")
                         .arg(Optional(QStringLiteral("type")), attr));
        };
        const bool data = b.kind == K::MasterData || b.kind == K::DetailData;
        only(QStringLiteral("dataset"), data);
        only(QStringLiteral("master"), b.kind == K::DetailData);
        only(QStringLiteral("condition"), b.kind == K::GroupHeader);
        only(QStringLiteral("data"), b.kind == K::GroupHeader);
        only(QStringLiteral("group"), b.kind == K::GroupFooter);
        // From here on the attributes a kind depends on become mandatory. With the checks above, a
        // dataset is present exactly in master and detail data, and a master exactly in detail
        // data.
        if (data) b.dataSet = Required(QStringLiteral("dataset"));
        if (b.kind == K::DetailData) b.master = Required(QStringLiteral("master"));
        if (b.kind == K::GroupHeader) {
            b.data = Required(QStringLiteral("data"));
            // An expression error is passed on through Fail, which adds the place in the file,
            // together with the name of the group.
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

    // An object of a band, read by its kind.
    Def::Object ReadObject()
    {
        Def::Object o;
        o.line = m_r.Line();
        // The element's name alone selects the kind, so a kind that ReportItemKinds knows needs no
        // change here.
        const ReportItemKind* kind = ReportItemKinds::ForElement(m_r.Element());
        if (!kind) Unknown();
        // The kind also receives o, because nothing here sets its name or place. It must leave the
        // reader at the end of the object's element, since ReadBand goes straight on to the next
        // child.
        o.item = kind->Read(m_r, o);
        return o;
    }

    // --- references, once the whole file is read
    void Validate(const Def& def) const
    {
        using K = Def::BandKind;
        // Holds the bands visited so far, the current one included, whereas FindBand searches them
        // all. The difference is what separates "an earlier band" from "some band of the report"
        // below.
        QSet<QString> names;
        QSet<int> singles;
        // Only remembers that a master band was seen, so that a second one can be refused.
        const Def::Band* master = nullptr;
        QSet<QString> groupedData, closedGroups, followedMasters;
        for (const Def::Band& b : def.bands) {
            if (names.contains(b.name))
                FailAt(b.line, QStringLiteral("la banda «%1» se declara dos veces").arg(b.name));
            names.insert(b.name);
            // These four kinds may appear once each. Group and detail bands may repeat, and the
            // master band has its own test and message.
            if (b.kind == K::PageHeader || b.kind == K::ColumnHeader || b.kind == K::ReportSummary
                || b.kind == K::PageFooter) {
                if (singles.contains(static_cast<int>(b.kind)))
                    FailAt(b.line,
                           QStringLiteral("la banda «%1» repite una clase de banda que solo puede haber una vez")
                               .arg(b.name));
                singles.insert(static_cast<int>(b.kind));
            }
            if ((b.kind == K::MasterData || b.kind == K::DetailData) && !def.dataSets.contains(b.dataSet))
                FailAt(
                    b.line,
                    QStringLiteral("la banda «%1» recorre «%2», que no está entre los conjuntos de datos del reporte")
                        .arg(b.name, b.dataSet));
            if (b.kind == K::MasterData) {
                if (master) FailAt(b.line, QStringLiteral("solo se admite una banda maestra; «%1» sobra").arg(b.name));
                master = &b;
            }
            if (b.kind == K::DetailData) {
                // A detail must follow a data band that stands before it. The current name is
                // already in names, so the comparison with &b is what stops a band from following
                // itself. DetailData2 may follow DetailData1 above it, but not the reverse.
                const Def::Band* m = def.FindBand(b.master);
                if (!m || (m->kind != K::MasterData && m->kind != K::DetailData) || m == &b ||
                    !names.contains(b.master))
                    FailAt(b.line,
                           QStringLiteral(
                               "la banda de detalle «%1» sigue a «%2», que no es una banda de datos anterior a ella")
                               .arg(b.name, b.master));
                // One follower per band, together with the single master and the order rule, makes
                // the data bands one chain that starts at the master: no branches and no cycles.
                if (followedMasters.contains(b.master))
                    FailAt(b.line, QStringLiteral("la banda «%1» ya tiene una banda de detalle").arg(b.master));
                followedMasters.insert(b.master);
            }
            if (b.kind == K::GroupHeader) {
                // No order is demanded here, as a group header normally comes before the data band
                // it groups.
                const Def::Band* d = def.FindBand(b.data);
                if (!d || (d->kind != K::MasterData && d->kind != K::DetailData))
                    FailAt(
                        b.line,
                        QStringLiteral("el grupo «%1» agrupa «%2», que no es una banda de datos").arg(b.name, b.data));
                // One group per data band: a second header over the same band, as nested groups
                // would need, is refused.
                if (groupedData.contains(b.data))
                    FailAt(b.line, QStringLiteral("la banda «%1» ya tiene un grupo").arg(b.data));
                groupedData.insert(b.data);
                // Left until now because it needs the complete definition, not just what had been
                // read when the band was parsed.
                CheckExpression(def, b.condition, b.line);
            }
            if (b.kind == K::GroupFooter) {
                // The test runs from footer to header only, so a group header without a footer is
                // accepted, but a footer always needs its header.
                const Def::Band* g = def.FindBand(b.group);
                if (!g || g->kind != K::GroupHeader)
                    FailAt(b.line,
                           QStringLiteral("el pie de grupo «%1» cierra «%2», que no es un encabezado de grupo")
                               .arg(b.name, b.group));
                if (closedGroups.contains(b.group))
                    FailAt(b.line, QStringLiteral("el grupo «%1» ya tiene pie").arg(b.group));
                closedGroups.insert(b.group);
            }
            // Each kind checks its own objects, after the tests on the band that holds them. The
            // reader is passed along for reporting faults, and o carries the line.
            for (const Def::Object& o : b.objects) o.item->Check(def, o, m_r);
        }
    }

    void CheckExpression(const Def& def, const ReportExpression& e, int line) const
    {
        m_r.CheckExpression(def, e, line);
    }

    // The position in the XML, shared by every method and lent to the item kinds; a method that
    // stops short of its element's end would make its caller misread what follows.
    ReportElementReader m_r;
};

}  // namespace

// Each call has its own Parser, so nothing is carried over from one definition to the next.
ReportDefinition ReportDefinitionReader::ReadBytes(const QByteArray& xml, const QString& sourceName)
{
    return Parser(xml, sourceName).Run();
}

ReportDefinition ReportDefinitionReader::ReadFile(const QString& path)
{
    QFile file(path);
    // Tested apart from opening only to give NotFound its own code; a file that exists but cannot
    // be opened throws without it.
    if (!file.exists())
        throw Error(QStringLiteral("No se encuentra la definición del reporte «%1».").arg(path), ErrorCode::NotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede leer la definición del reporte «%1».").arg(path));
    // Faults in the content name just the file, frxReporte.xml for ":/report/frxReporte.xml",
    // while the two errors above give the full path.
    return ReadBytes(file.readAll(), QFileInfo(path).fileName());
}

}  // namespace zentra
