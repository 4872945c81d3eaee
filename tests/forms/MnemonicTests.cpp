// The window's Alt+letters as a clerk presses them, offscreen: every caption of the main window, its
// tabs and its menu answers a letter of its own, and no Alt+letter changes a saved advance unless it
// belongs to a control made to change it.
#include "DLLUFORM.h"
#include "FormFixture.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TZentraDBgrid.h"
#include "UNmAntCe.h"
#include "UNmAntCe_ExportarLista.h"
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <map>

using namespace zentra;

namespace {

// A caption found in the window, by the widget's own API (not by whoever placed the marks).
struct Leyenda {
    QObject* duenio;
    QString texto;  // as shown, with its mark
};

class Mnemotecnia : public zt::EntornoForma {
protected:
    bool ConDialogo() const override { return true; }
    // Alt+X asks where to export the list: the clerk closes that dialog.
    void SetUp() override
    {
        m_pedirArchivo = std::exchange(TExportarLista::PedirArchivo,
                                       [](QWidget*, const QString&, const QString&, QString*) { return QString(); });
        zt::EntornoForma::SetUp();
    }
    void TearDown() override
    {
        zt::EntornoForma::TearDown();
        TExportarLista::PedirArchivo = std::move(m_pedirArchivo);
    }
    TExportarLista::FileAsker m_pedirArchivo;
    // The captions that answer an Alt+letter in a window, with what Qt reads as their key.
    static QList<Leyenda> Leyendas(QWidget* ventana)
    {
        QList<Leyenda> todas;
        const auto propia = [&](QWidget* w) {
            if (w->window() != ventana->window()) return false;
            for (QWidget* p = w; p; p = p->parentWidget())
                if (qobject_cast<QMenu*>(p)) return false;
            return true;
        };
        for (QMenuBar* barra : ventana->findChildren<QMenuBar*>())
            for (QAction* a : barra->actions()) todas.append({a, a->text()});
        for (QTabBar* pestanas : ventana->findChildren<QTabBar*>())
            for (int i = 0; i < pestanas->count(); ++i) todas.append({pestanas, pestanas->tabText(i)});
        for (QAbstractButton* b : ventana->findChildren<QAbstractButton*>())
            if (propia(b)) todas.append({b, b->text()});
        for (QLabel* l : ventana->findChildren<QLabel*>())
            if (propia(l) && l->buddy()) todas.append({l, l->text()});
        for (QGroupBox* g : ventana->findChildren<QGroupBox*>())
            if (propia(g)) todas.append({g, g->title()});
        return todas;
    }
    // Each Alt+letter of a window and the captions that answer it.
    static std::map<QString, QStringList> PorTecla(QWidget* ventana)
    {
        std::map<QString, QStringList> porTecla;
        for (const Leyenda& l : Leyendas(ventana)) {
            const QString tecla = Combinacion(l.texto);
            if (!tecla.isEmpty()) porTecla[tecla] << l.texto;
        }
        return porTecla;
    }
    static QString Combinacion(const QString& texto) { return QKeySequence::mnemonic(texto).toString(); }
    static QString Llano(QString texto)
    {
        return texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QChar(1), QLatin1Char('&'));
    }

    // The stored values of the current advance, and its state.
    QStringList Anticipo()
    {
        QStringList valores{QString::number(static_cast<int>(d()->QryNmAntce->State()))};
        for (SField* f : d()->QryNmAntce->Fields())
            if (!f->IsCalculated()) valores << f->FieldName() + QLatin1Char('=') + f->AsString();
        return valores;
    }
    // Presses Alt+letter where the focus is, twice, as a clerk who missed the first time would, and
    // lets the animated clicks of buttons finish.
    void AltDosVeces(QChar letra)
    {
        for (int vez = 0; vez < 2; ++vez) {
            Activa();
            QWidget* foco =
                QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(frmNmAntCe);
            QTest::keyClick(foco, letra.toLatin1(), Qt::AltModifier);
            // A button pressed by its mnemonic clicks once its animation ends.
            const QList<QAbstractButton*> botones = frmNmAntCe->findChildren<QAbstractButton*>();
            QTRY_VERIFY_WITH_TIMEOUT(
                std::none_of(botones.cbegin(), botones.cend(), [](QAbstractButton* b) { return b->isDown(); }), 5000);
            // A menu the letter opened is closed again, so the next letter reaches the window.
            while (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        }
    }
};

class Mnemonics : public test::OnEngines<Mnemotecnia> {};

// Every caption keeps its text; no two answer the same Alt+letter; the marks are where the clerk
// finds them (a mark no other caption shares stays where it was designed).
TEST_P(Mnemonics, EveryAltLetterOfTheWindowIsItsOwn)
{
    Mostrar();
    QStringList textos;
    for (const Leyenda& l : Leyendas(frmNmAntCe)) textos << Llano(l.texto);
    // The window, and the lookup dialog, a window of its own.
    for (QWidget* ventana : {static_cast<QWidget*>(frmNmAntCe), static_cast<QWidget*>(Captura)}) {
        SCOPED_TRACE(ventana->objectName().toStdString());
        for (const auto& [tecla, leyendas] : PorTecla(ventana))
            EXPECT_EQ(leyendas.size(), 1)
                << tecla.toStdString() << ": " << leyendas.join(QStringLiteral(", ")).toStdString();
    }

    // The captions as designed, each where its mark now is.
    const std::map<QString, QString> esperadas{
        {QStringLiteral("Archivo"), QStringLiteral("&Archivo")},
        {QStringLiteral("Detalle"), QStringLiteral("&Detalle")},
        {QStringLiteral("Lista"), QStringLiteral("L&ista")},
        {QStringLiteral("Liquidar Novedades"), QStringLiteral("&Liquidar Novedades")},
        {QStringLiteral("Identificación"), QStringLiteral("Id&entificación")},
        {QStringLiteral("Contrato"), QStringLiteral("&Contrato")},
        {QStringLiteral("Fecha Liquidación"), QStringLiteral("&Fecha Liquidación")},
        {QStringLiteral("Código Prototipo"), QStringLiteral("Códi&go Prototipo")},
        {QStringLiteral("Consoli.Año anterior"), QStringLiteral("C&onsoli.Año anterior")},
        {QStringLiteral("Total Anticipos"), QStringLiteral("&Total Anticipos")},
        {QStringLiteral("Valor Anticipo"), QStringLiteral("&Valor Anticipo")},
        {QStringLiteral("Descripción"), QStringLiteral("Descripción")},
        {QStringLiteral("  Procesado  "), QStringLiteral("  &Procesado  ")},
        {QStringLiteral("  Pagado  "), QStringLiteral("  Pagado  ")},
        {QStringLiteral("  Tipo de Anticipo  "), QStringLiteral("  Tipo de Anticipo  ")},
        {QStringLiteral("Anticipo"), QStringLiteral("Anticipo")},
        {QStringLiteral("Remanente"), QStringLiteral("&Remanente")},
        {QStringLiteral("Definitiva"), QStringLiteral("Definitiva")},
    };
    std::map<QString, QString> vistas;
    for (const Leyenda& l : Leyendas(frmNmAntCe))
        if (esperadas.count(Llano(l.texto))) vistas[Llano(l.texto)] = l.texto;
    EXPECT_EQ(vistas, esperadas);
    EXPECT_EQ(textos.count(QStringLiteral("Si")), 2) << "the groups' items keep their texts";
    EXPECT_EQ(textos.count(QStringLiteral("No")), 3);

    // The items of the File menu answer their own letters while it is open.
    std::map<QString, QStringList> enMenu;
    for (QAction* a : frmNmAntCe->Archivo1->actions())
        if (!a->isSeparator()) enMenu[Combinacion(a->text())] << a->text();
    for (const auto& [tecla, items] : enMenu) EXPECT_EQ(items.size(), 1) << tecla.toStdString();
    EXPECT_EQ(frmNmAntCe->Salir1->text(), QStringLiteral("&Salir"));
}

struct CasoPagina {
    const char* nombre;
    bool detalle;
};
void PrintTo(const CasoPagina& c, std::ostream* os) { *os << c.nombre; }

const CasoPagina kPaginas[] = {{"OnTheDetail", true}, {"OnTheList", false}};

class AltLetters : public test::OnEnginesWithCases<Mnemotecnia, CasoPagina> {};

// Every Alt+letter, twice, on a saved advance, on each page: the advance stays as stored and
// browsed, unless the letter belongs to a radio button of a group that may change (pressing it
// chooses it, which is what it is for).
TEST_P(AltLetters, NeverChangeASavedAdvanceByAccident)
{
    Mostrar();
    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    // The letters of the buttons made to change the advance, and the value each gives.
    std::map<QChar, QString> elegir;
    for (TDBRadioGroup* g : frmNmAntCe->findChildren<TDBRadioGroup*>()) {
        if (g->ReadOnly() || !g->isEnabled()) continue;
        for (int i = 0; i < g->Items().size(); ++i) {
            const QString tecla = Combinacion(g->Button(i)->text());
            if (!tecla.isEmpty()) elegir[tecla.back()] = g->DataField() + QLatin1Char('=') + g->ItemValue(i);
        }
    }
    const QStringList guardado = Anticipo();
    const bool detalle = TheCase().detalle;
    for (const char* letras : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"}) {
        for (const char* c = letras; *c; ++c) {
            const QChar letra = QLatin1Char(*c);
            SCOPED_TRACE(testing::Message() << "Alt+" << *c);
            frmNmAntCe->MostrarDetalle(detalle);
            frmNmAntCe->DBEObsErva->setFocus();
            if (!detalle) frmNmAntCe->DBGFrm->setFocus();
            AltDosVeces(letra);
            const auto elegido = elegir.find(letra);
            if (elegido != elegir.end() && d()->QryNmAntce->State() == DataSetState::Edit) {
                const QString campo = elegido->second.section(QLatin1Char('='), 0, 0);
                EXPECT_EQ(campo + QLatin1Char('=') + d()->QryNmAntce->FieldByName(campo)->AsString().trimmed(),
                          elegido->second)
                    << "the button's own value, nothing else";
                d()->QryNmAntce->Cancel();
            }
            EXPECT_EQ(Anticipo(), guardado);
            EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
            EXPECT_EQ(base->Valor(QStringLiteral("SELECT TIP_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 5"))
                          .toString(),
                      QStringLiteral("A"));
        }
    }
    EXPECT_FALSE(elegir.empty()) << "some letter chooses a type";
}

INSTANTIATE_TEST_SUITE_P(Engines, AltLetters, testing::Combine(test::AllBackends(), testing::ValuesIn(kPaginas)),
                         test::BackendCaseName<CasoPagina>);

// The focus arriving at a radio group, by Tab or by a mnemonic, and the arrow keys between its
// buttons change nothing; Space on a button chooses it.
TEST_P(Mnemonics, FocusAndArrowsInARadioGroupChangeNothingSpaceChooses)
{
    Mostrar();
    frmNmAntCe->MostrarDetalle(true);
    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    const QStringList guardado = Anticipo();
    // Tab from the first control of the detail all the way round.
    frmNmAntCe->DBEValAnti->setFocus();
    QSet<QWidget*> visitados;
    for (int i = 0; i < 60; ++i) {
        Tecla(Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        visitados.insert(foco);
        if (qobject_cast<QRadioButton*>(foco)) {
            for (const Qt::Key flecha : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down})
                Tecla(flecha);
        }
        EXPECT_EQ(Anticipo(), guardado) << "after Tab to "
                                        << (foco ? foco->objectName().toStdString() : std::string("nothing"));
    }
    EXPECT_TRUE(visitados.contains(frmNmAntCe->DBRTipAnti->Button(0))
                || visitados.contains(frmNmAntCe->DBRTipAnti->Button(1))
                || visitados.contains(frmNmAntCe->DBRTipAnti->Button(2)))
        << "Tab reaches the type";

    frmNmAntCe->DBRTipAnti->Button(0)->setFocus(Qt::TabFocusReason);
    Tecla(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), frmNmAntCe->DBRTipAnti->Button(1)) << "the arrow moves the focus";
    EXPECT_EQ(Anticipo(), guardado);
    Tecla(Qt::Key_Space);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Edit);
    EXPECT_EQ(d()->QryNmAntceTIP_ANTI->AsString(), QStringLiteral("R")) << "Space chooses the button in focus";
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, Mnemonics, test::AllBackends(), test::BackendParamName);

}  // namespace
