/*
 * Checks where the bands of the advance report land, reading the prepared pages directly with no
 * PDF written. A test fills a DatosReporte with advances and their lines, prepares the report and
 * searches the resulting items by exact text or by height. Places are in millimetres on a letter
 * page, 279.4 high with margins of 10; pages count from 0 here although they print from 1. Some
 * tests hook AfterScroll, which runs as the report moves from one advance to the next, to change
 * data midway or to make the run fail.
 */
#include "Error.h"
#include "ReportFixture.h"
#include <gtest/gtest.h>

using namespace zentra;
using rt::U;
using zentra::test::Refusal;
using Item = ReportDocument::Item;

namespace {

// Compares the whole text, so a longer text that merely contains it is left out, and keeps the
// order of the page's items. The pointers lead into the document's own items and last only while
// its pages stand.
std::vector<const Item*> Todos(const ReportDocument& doc, int page, const QString& text)
{
    std::vector<const Item*> found;
    for (const Item& it : doc.PageAt(page).items)
        if (it.kind == ReportDocument::Kind::Text && it.text == text) found.push_back(&it);
    return found;
}

int Contar(const ReportDocument& doc, const QString& text)
{
    int n = 0;
    for (int p = 0; p < doc.PageCount(); ++p) n += static_cast<int>(Todos(doc, p, text).size());
    return n;
}

// A count other than one is recorded as a failure without stopping the test, and null comes back
// when nothing matched. Callers check the pointer with ASSERT_TRUE before reading it, or drop the
// result where only the presence matters.
const Item* Uno(const ReportDocument& doc, int page, const QString& text)
{
    const auto found = Todos(doc, page, text);
    EXPECT_EQ(found.size(), 1u) << text.toStdString() << " on page " << page + 1;
    return found.empty() ? nullptr : found.front();
}

// Null when no line item lies within 0.01 mm of `y`, so the result can go straight into
// EXPECT_TRUE.
const Item* PrimeraLinea(const ReportDocument& doc, int page, double y)
{
    for (const Item& it : doc.PageAt(page).items)
        if (it.kind == ReportDocument::Kind::Line && std::abs(it.y - y) < 0.01) return &it;
    return nullptr;
}

TEST(Layout, AnAdvanceWithoutLinesPrintsNoGroup)
{
    rt::DatosReporte d;
    d.Agregar({});
    rt::Anticipo conLinea;
    conLinea.empleado = 1002;
    conLinea.lineas = {{120, 750}};
    d.Agregar(conLinea);
    const ReportDocument& doc = d.Preparar();
    EXPECT_EQ(Contar(doc, QStringLiteral("Concepto")), 1);
    EXPECT_EQ(Contar(doc, QStringLiteral("Total Embargo")), 1);
    const Item* primero = Uno(doc, 0, QStringLiteral("1001"));
    const Item* segundo = Uno(doc, 0, QStringLiteral("1002"));
    ASSERT_TRUE(primero && segundo);
    // An advance's band is 6 mm high, so with no group between them the second starts one band
    // lower. The titles' text stands 1 mm inside the band after it, hence the 6 + 1 below.
    EXPECT_NEAR(segundo->y, primero->y + 6, 0.01) << "the second advance follows the first directly";
    const Item* concepto = Uno(doc, 0, QStringLiteral("Concepto"));
    ASSERT_TRUE(concepto);
    EXPECT_NEAR(concepto->y, segundo->y + 6 + 1, 0.01) << "the group header comes under the advance with lines";
}

// The texts on the line of `de`, beside it.
QStringList AlLado(const ReportDocument& doc, const Item* de)
{
    // `de` is left out by its address, not its text, so it must point into this document's first
    // page.
    QStringList out;
    for (const Item& it : doc.PageAt(0).items)
        if (it.kind == ReportDocument::Kind::Text && &it != de && std::abs(it.y - de->y) < 0.01) out << it.text;
    return out;
}

TEST(Layout, EachAdvanceWithItsGroupAndTotal)
{
    rt::DatosReporte d;
    d.AgregarConDosLineas();
    rt::Anticipo b;
    b.empleado = 1002;
    b.valor = 125000;
    b.lineas = {{122, 1000.5}};
    d.Agregar(b);
    const ReportDocument& doc = d.Preparar();
    const auto totales = Todos(doc, 0, QStringLiteral("Total Embargo"));
    ASSERT_EQ(totales.size(), 2u);
    // The first group adds 300.000,00 and 200.000,00. A sum carried over into the second would
    // show 501.000,50 there instead of 1.000,50.
    EXPECT_EQ(AlLado(doc, totales[0]), QStringList{QStringLiteral("500.000,00")});
    EXPECT_EQ(AlLado(doc, totales[1]), QStringList{QStringLiteral("1.000,50")}) << "each group sums its own lines";
    const Item* segundo = Uno(doc, 0, QStringLiteral("1002"));
    const Item* ajuste = Uno(doc, 0, QStringLiteral("AJUSTE AL PESO"));
    ASSERT_TRUE(segundo && ajuste);
    EXPECT_GT(segundo->y, totales[0]->y) << "the second advance prints after the first one's footer";
    EXPECT_GT(ajuste->y, segundo->y);
    EXPECT_GT(totales[1]->y, ajuste->y);
}

TEST(Layout, PagesWithTheirHeaderFooterAndNumber)
{
    rt::DatosReporte d;
    d.AgregarVarios(40, 2);
    const ReportDocument& doc = d.Preparar();
    ASSERT_GT(doc.PageCount(), 2);
    // Letter height less the bottom margin and the 4 mm footer: the footer starts at 265.4 and the
    // bands must end there.
    const double pieArriba = 279.4 - 10 - 4;
    for (int p = 0; p < doc.PageCount(); ++p) {
        SCOPED_TRACE(p + 1);
        Uno(doc, p, U(u"Identificación"));
        Uno(doc, p, QStringLiteral("NOMINA - ANTICIPOS SOBRE CESANTIAS"));
        Uno(doc, p, U(u"Página: ") + QString::number(p + 1));
        const Item* pie = Uno(doc, p, QStringLiteral("Zentra: ZNmAntce"));
        ASSERT_TRUE(pie);
        EXPECT_NEAR(pie->y, pieArriba, 0.01);
        EXPECT_TRUE(PrimeraLinea(doc, p, 35.0)) << "column header line under the page header";
        // Takes the lowest bottom edge among the items that start above the footer. The footer's
        // own items are passed over, since they would exceed the limit themselves.
        double abajo = 0;
        for (const Item& it : doc.PageAt(p).items)
            if (it.y < pieArriba - 0.01) abajo = std::max(abajo, static_cast<double>(it.y + it.h));
        EXPECT_LE(abajo, pieArriba + 0.01) << "no band runs into the page footer";
    }
    // Once in the whole document and once on the last page together mean that the summary prints
    // at the end and nowhere else.
    EXPECT_EQ(Contar(doc, U(u"Número registros detalle:")), 1);
    EXPECT_EQ(Todos(doc, doc.PageCount() - 1, U(u"Número registros detalle:")).size(), 1u);
    EXPECT_EQ(Todos(doc, doc.PageCount() - 1, QStringLiteral("40")).size(), 1u);
    EXPECT_EQ(Contar(doc, QStringLiteral("Total Embargo")), 40);
}

// The body of each page as the accountant reads it, one letter per band from top to bottom: A an
// advance, H its lines' titles, L a line, F the lines' total, S the count at the end; pages
// joined by '|'.
QString Bandas(const ReportDocument& doc)
{
    // Two advances of one line each on a single page give AHLFAHLFS.
    QStringList paginas;
    for (int p = 0; p < doc.PageCount(); ++p) {
        std::vector<std::pair<double, QChar>> bandas;
        for (const Item& it : doc.PageAt(p).items) {
            // The body starts at 43, the margin plus 25 mm of page header and 8 of column header,
            // and ends at the footer, 265.4.
            if (it.kind != ReportDocument::Kind::Text || it.y < 43 - 0.01 || it.y > 279.4 - 10 - 4 - 0.01) continue;
            QChar letra;
            // One text stands for its band, so a band gives one letter. Titles, totals and the
            // summary are told by their wording, advances and lines by the left edge of one text:
            // 10 is the margin alone, 20.47 the margin plus 10.47. Other texts keep a null letter
            // and are skipped.
            if (it.text == QLatin1String("Concepto")) letra = u'H';
            else if (it.text == QLatin1String("Total Embargo")) letra = u'F';
            else if (it.text == U(u"Número registros detalle:")) letra = u'S';
            else if (std::abs(it.x - 10.0) < 0.01) letra = u'A';
            else if (std::abs(it.x - 20.47) < 0.01) letra = u'L';
            if (!letra.isNull()) bandas.emplace_back(it.y, letra);
        }
        std::stable_sort(bandas.begin(), bandas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString pagina;
        for (const auto& b : bandas) pagina += b.second;
        paginas << pagina;
    }
    return paginas.join(QLatin1Char('|'));
}

// Where a page breaks, the groups stay whole at their ends: a total never opens a page without
// its last line, lines' titles never end a page or open one without the first line, and an
// advance never ends a page while its lines go to the next. Every place of the break is tried by
// adding advances one by one.
TEST(Layout, APageNeverBreaksAGroupAtItsEnds)
{
    // Groups of different heights make the page end fall on different bands. An advance with one
    // line takes 28 mm in all and each further line adds 6, against 222.4 mm of body.
    const struct {
        const char* nombre;
        std::vector<int> lineas;  // of the advances in turn, repeated
        int hasta;                // advances tried
    } casos[] = {
        {"one line each", {1}, 18},
        {"two lines each", {2}, 16},
        {"three lines each", {3}, 14},
        {"five lines each", {5}, 10},
        {"none and three in turn", {0, 3}, 20},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The data outlives the inner loop: each round adds one advance to the earlier ones and
        // lays the whole report out again.
        rt::DatosReporte d;
        bool partio = false;
        for (int n = 1; n <= c.hasta; ++n) {
            rt::Anticipo a;
            a.empleado = n % 2 ? 1001 : 1002;
            // Takes the line counts in turn: with {0, 3} the odd advances have none and the even
            // ones three.
            for (int k = 0; k < c.lineas[static_cast<size_t>(n - 1) % c.lineas.size()]; ++k)
                a.lineas.push_back({120 + k % 3, 1000.0 * (k + 1)});
            d.Agregar(a);
            d.Abrir();
            const ReportDocument& doc = d.Preparar();
            const QString bandas = Bandas(doc);
            partio = partio || doc.PageCount() > 1;
            // In order: a total opens a page, titles open one, titles end one, an advance is
            // parted from its titles. An advance ending a page before another advance stays
            // allowed, since it may have no lines.
            for (const char* malo : {"|F", "|H", "H|", "A|H"})
                EXPECT_FALSE(bandas.contains(QLatin1String(malo)))
                    << n << " advances: " << malo << " in " << bandas.toStdString();
            EXPECT_EQ(bandas.count(QLatin1Char('A')), n) << "every advance printed once";
            EXPECT_EQ(Contar(doc, QStringLiteral("Total Embargo")), bandas.count(QLatin1Char('F')));
        }
        EXPECT_TRUE(partio) << "the case reaches a second page";
    }
}

TEST(Layout, ALongNameStretchesTheHeaderAndShiftsWhatIsBelow)
{
    rt::DatosReporte d;
    const QString nombre =
        QStringLiteral("COOPERATIVA MULTIACTIVA DE TRABAJADORES DE LA INDUSTRIA MANUFACTURERA Y DE SERVICIOS "
                       "GENERALES DEL DEPARTAMENTO DE CUNDINAMARCA Y MUNICIPIOS ALEDAÑOS LIMITADA EN LIQUIDACION "
                       "VOLUNTARIA DE SUS ACTIVOS");
    d.Empresa(nombre, QStringLiteral("800111222-3"), rt::LogoBase64());
    d.Agregar({});
    const ReportDocument& doc = d.Preparar();
    const Item* empresa = nullptr;
    for (const Item& it : doc.PageAt(0).items)
        if (it.kind == ReportDocument::Kind::Text && it.text.startsWith(QStringLiteral("COOPERATIVA"))) empresa = &it;
    ASSERT_TRUE(empresa);
    // The laid-out text carries a newline at each wrap, so the rows are the newlines plus one.
    // Turning them back into spaces must give the name again, which shows that wrapping dropped
    // nothing.
    const int renglones = static_cast<int>(empresa->text.count(QLatin1Char('\n'))) + 1;
    EXPECT_GE(renglones, 4) << "the name wraps in its 120 mm";
    EXPECT_EQ(QString(empresa->text).replace(QLatin1Char('\n'), QLatin1Char(' ')), nombre);
    const Item* nit = Uno(doc, 0, QStringLiteral("NIT: 800111222-3"));
    const Item* titulo = Uno(doc, 0, QStringLiteral("NOMINA - ANTICIPOS SOBRE CESANTIAS"));
    const Item* pagina = Uno(doc, 0, U(u"Página: 1"));
    ASSERT_TRUE(nit && titulo && pagina);
    EXPECT_GT(nit->y, 18 + renglones - 1) << "the NIT moves below the grown name";
    EXPECT_GE(titulo->y, nit->y + nit->h - 0.01) << "the title moves below the moved NIT";
    EXPECT_NEAR(pagina->y, 18, 0.01) << "the page data, beside the name, stays";
    // At its usual 21.97 the title would give 29.97 here, short of the header's normal end at 35;
    // going past 35 shows that the band itself grew.
    const double encabezado = titulo->y + 4 + 4;  // the empty text under the title stretches the band
    EXPECT_GT(encabezado, 35);
    EXPECT_TRUE(PrimeraLinea(doc, 0, encabezado)) << "the column header starts where the grown header ends";
    EXPECT_NEAR(empresa->y + empresa->h, encabezado, 0.01) << "the name reaches the bottom of its band";
}

TEST(Layout, TheReportMovesTheAdvancesAndLeavesThemOpen)
{
    rt::DatosReporte d;
    for (int i = 0; i < 3; ++i) {
        rt::Anticipo a;
        a.lineas = {{120, 100.0 * (i + 1)}};
        d.Agregar(a);
    }
    d.Abrir();
    // Set to zero after opening, so that the count holds the moves of the preparation alone.
    d.scrolls = 0;
    d.Preparar();
    EXPECT_EQ(d.scrolls, 3) << "one after-scroll per advance";
    EXPECT_TRUE(d.QryNmAntce.Active());
    EXPECT_TRUE(d.QryNmAntce.Eof());
    EXPECT_EQ(d.QryNmAntce.RecNo(), 3);
    EXPECT_TRUE(d.QryNmDAntc.Active());
    EXPECT_EQ(d.QryNmDAntc.FieldByName(QStringLiteral("RMT_ANTI"))->AsInteger(), 3);
    EXPECT_EQ(Contar(d.Reporte().PreparedPages(), QStringLiteral("300,00")), 2)
        << "line and total of the third advance";
}

// What the rows of one page ask is reused within that page (and read from one snapshot), never
// past it: a concept renamed by another user while the first page is laid out shows from a later
// page on.
TEST(Layout, WhatAPageAskedIsForgottenWhenThePageEnds)
{
    rt::DatosReporte d;
    d.AgregarVarios(40, 1);
    d.Abrir();
    // The handler already there is kept and called after the rename, so its work for each row
    // still gets done. The rename falls on the second advance, well inside the first page, which
    // holds seven such advances of 28 mm.
    auto seguir = d.QryNmAntce.AfterScroll;
    d.QryNmAntce.AfterScroll = [&d, seguir](SClientDataSet* ds) {
        if (ds->RecNo() == 2)
            d.admin->Execute(QStringLiteral("UPDATE NM_CONCE SET NOM_CONC = 'ANTICIPO RENOMBRADO' WHERE COD_CONC = 120"));
        seguir(ds);
    };
    const ReportDocument& doc = d.Preparar();
    ASSERT_GT(doc.PageCount(), 2);
    const QString antes = QStringLiteral("ANTICIPO CESANTIAS"), despues = QStringLiteral("ANTICIPO RENOMBRADO");
    // More than one old name here means that an advance printed after the rename still used the
    // earlier answer.
    EXPECT_GT(Todos(doc, 0, antes).size(), 1u) << "the first page keeps what it read";
    EXPECT_TRUE(Todos(doc, 0, despues).empty());
    const int ultima = doc.PageCount() - 1;
    EXPECT_TRUE(Todos(doc, ultima, antes).empty()) << "a later page asks again";
    EXPECT_FALSE(Todos(doc, ultima, despues).empty());
    EXPECT_EQ(Contar(doc, antes) + Contar(doc, despues), 40);
}

TEST(Layout, TheCompanyIsTheCurrentRowAndDoesNotMove)
{
    rt::DatosReporte d;
    d.admin->Execute(
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (2, 'SEGUNDA EMPRESA', '800')"));
    d.Agregar({});
    d.Abrir();
    ASSERT_TRUE(d.CdsGnEmpre.Locate(QStringLiteral("COD_EMPR"), 2));
    const ReportDocument& doc = d.Preparar();
    EXPECT_EQ(Contar(doc, QStringLiteral("SEGUNDA EMPRESA")), 1);
    EXPECT_EQ(Contar(doc, QStringLiteral("EMPRESA DE PRUEBA S.A.")), 0);
    EXPECT_EQ(d.CdsGnEmpre.RecNo(), 2);
    EXPECT_EQ(doc.ImageCount(), 0) << "the second company has no logo";
}

TEST(Layout, NoAdvancesOnlyHeadersAndSummary)
{
    rt::DatosReporte d;
    const ReportDocument& doc = d.Preparar();
    ASSERT_EQ(doc.PageCount(), 1);
    Uno(doc, 0, U(u"Identificación"));
    const Item* resumen = Uno(doc, 0, U(u"Número registros detalle:"));
    const Item* cero = Uno(doc, 0, QStringLiteral("0"));
    ASSERT_TRUE(resumen && cero);
    // Margin, page header and column header end at 43, and the text stands 1 mm inside the
    // summary's band: 44.
    EXPECT_NEAR(resumen->y, 10 + 25 + 8 + 1, 0.01) << "the summary comes right under the column header";
    EXPECT_NEAR(cero->y, resumen->y, 0.01);
    EXPECT_EQ(Contar(doc, QStringLiteral("Total Embargo")), 0);
}

TEST(Layout, AFailureWhileMovingStopsThePreparation)
{
    rt::DatosReporte d;
    d.Agregar({});
    d.Agregar({});
    // A good run comes first, so that Prepared turning false later shows that the failed run
    // discarded pages which did exist.
    d.Preparar();
    ASSERT_TRUE(d.Reporte().Prepared());
    auto seguir = d.QryNmAntce.AfterScroll;
    d.QryNmAntce.AfterScroll = [seguir](SClientDataSet* ds) {
        seguir(ds);
        if (ds->RecNo() == 2) throw Error(QStringLiteral("No se pudieron leer las líneas del anticipo."));
    };
    EXPECT_EQ(Refusal([&d] { d.Reporte().PrepareReport(); }), U(u"No se pudieron leer las líneas del anticipo."));
    EXPECT_FALSE(d.Reporte().Prepared()) << "no pages of a run that failed";
}

}  // namespace
