// Windows built of captions, their marks given by AssignAccelerators: who keeps a letter, where the
// others move theirs, and what is left alone.
#include "AcceleratorAssigner.h"
#include "TestHelpers.h"
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace zentra;
using zentra::test::U;

namespace {

// The kinds of caption a test window can hold. Two of them are labels: Etiqueta gets an edit as
// its buddy, EtiquetaSinCompanero gets none, so Qt answers no key for it and its mark is expected
// to stay whatever the others hold.
enum class Tipo { Menu, Pestana, Boton, Etiqueta, Grupo, Opcion, EtiquetaSinCompanero };

// One caption: its text as set, and the text expected once the marks have been given. The
// ampersand stands in both, so a moved mark shows as a moved ampersand.
struct Pieza {
    Tipo tipo;
    const char16_t* texto;
    const char16_t* queda;  // the caption afterwards
};

// A window holding the pieces in the order given, as a form would place them.
class Ventana {
public:
    // Builds the controls in list order and appends one reader to m_leer for each piece. That
    // keeps Textos() index for index with the list, which the comparisons below depend on.
    explicit Ventana(const QList<Pieza>& piezas)
    {
        auto* layout = new QVBoxLayout(&m_window);
        QMenuBar* barra = nullptr;
        QTabWidget* pestanas = nullptr;
        for (const Pieza& p : piezas) {
            const QString texto = U(p.texto);
            switch (p.tipo) {
            case Tipo::Menu:
                // The menu bar and the tab widget are made by the first piece that needs them and
                // shared by the later ones, so several menus or tabs land in one bar.
                if (!barra) layout->setMenuBar(barra = new QMenuBar(&m_window));
                // A menu's caption is the text of its action, so the reader asks the action.
                m_leer.append([m = barra->addMenu(texto)] { return m->menuAction()->text(); });
                break;
            case Tipo::Pestana: {
                if (!pestanas) layout->addWidget(pestanas = new QTabWidget(&m_window));
                const int i = pestanas->addTab(new QWidget(pestanas), texto);
                // A tab is not a widget with a text of its own; the reader keeps its index and
                // asks the tab widget.
                m_leer.append([pestanas, i] { return pestanas->tabText(i); });
                break;
            }
            case Tipo::Boton: {
                auto* b = new QPushButton(texto, &m_window);
                layout->addWidget(b);
                m_leer.append([b] { return b->text(); });
                break;
            }
            case Tipo::Etiqueta:
            case Tipo::EtiquetaSinCompanero: {
                auto* l = new QLabel(texto, &m_window);
                layout->addWidget(l);
                // The buddy is what makes a label's mark work in Qt: its key moves the focus
                // there. This branch is the only difference between the two kinds of label.
                if (p.tipo == Tipo::Etiqueta) {
                    auto* e = new QLineEdit(&m_window);
                    layout->addWidget(e);
                    l->setBuddy(e);
                }
                m_leer.append([l] { return l->text(); });
                break;
            }
            case Tipo::Grupo: {
                auto* g = new QGroupBox(texto, &m_window);
                layout->addWidget(g);
                m_leer.append([g] { return g->title(); });
                break;
            }
            case Tipo::Opcion: {
                auto* r = new QRadioButton(texto, &m_window);
                layout->addWidget(r);
                m_leer.append([r] { return r->text(); });
                break;
            }
            }
        }
    }
    QWidget* Raiz() { return &m_window; }
    // Reads the captions afresh at each call, so it can be asked before and after another run.
    QStringList Textos() const
    {
        QStringList t;
        for (const auto& leer : m_leer) t << leer();
        return t;
    }

private:
    QWidget m_window;
    // The readers hold plain pointers to children of m_window, so they are good only while the
    // window lives.
    QList<std::function<QString()>> m_leer;
};

struct Caso {
    const char* nombre;
    QList<Pieza> piezas;
};

class AcceleratorCases : public testing::TestWithParam<Caso> {};

TEST_P(AcceleratorCases, EachLetterIsOneCaptionsAndTheTextsStay)
{
    Ventana v(GetParam().piezas);
    // One entry may carry a null letter, for a caption that ended without a mark; the count at the
    // end leaves those out.
    const QList<Accelerator> dadas = AssignAccelerators(v.Raiz());
    QStringList queda;
    for (const Pieza& p : GetParam().piezas) queda << U(p.queda);
    EXPECT_EQ(v.Textos(), queda);
    // Told as Qt reads them: no key twice among the captions that answer one.
    std::set<QString> teclas;
    const QStringList textos = v.Textos();
    for (qsizetype i = 0; i < textos.size(); ++i) {
        // A label without a buddy may show the same mark as another caption. With "&Valor" on both
        // labels, Alt+V would be inserted twice and the check would fail for a key nobody answers.
        if (GetParam().piezas.at(i).tipo == Tipo::EtiquetaSinCompanero) continue;
        // mnemonic() gives Alt plus the marked letter, or an empty sequence without a mark. It
        // passes over "&&", so "A&&B &Copiar" gives Alt+C.
        const QString tecla = QKeySequence::mnemonic(textos.at(i)).toString();
        if (!tecla.isEmpty()) {
            EXPECT_TRUE(teclas.insert(tecla).second) << tecla.toStdString();
        }
    }
    int marcadas = 0;
    for (const Accelerator& a : dadas) marcadas += a.letter.isNull() ? 0 : 1;
    // The letters reported must agree with those on the captions. For the three "&Si" the texts
    // end as "&Si", "S&i" and "Si": two keys, and two letters that are not null.
    EXPECT_EQ(marcadas, static_cast<int>(teclas.size()));
}

// In by_kind_then_place the menu keeps A and the tab keeps D although both come after other
// pieces. The label then moves from D to e, and the option "Definitiva", finding D and e taken,
// goes on to f; "Anticipo" loses A to the menu and takes n. A word's first letter is tried before
// the letters inside: "Código Prototipo" takes P, and "Consoli.Año anterior" takes the A after the
// point.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceleratorCases,
    testing::Values(
        Caso{"unique_marks_stay",
             {{Tipo::Etiqueta, u"&Contrato", u"&Contrato"},
              {Tipo::Boton, u"&Liquidar Novedades", u"&Liquidar Novedades"},
              {Tipo::Opcion, u"&Remanente", u"&Remanente"}}},
        Caso{"by_kind_then_place",
             {{Tipo::Opcion, u"&Definitiva", u"De&finitiva"},
              {Tipo::Etiqueta, u"&Descripción", u"D&escripción"},
              {Tipo::Pestana, u"&Detalle", u"&Detalle"},
              {Tipo::Menu, u"&Archivo", u"&Archivo"},
              {Tipo::Opcion, u"&Anticipo", u"A&nticipo"}}},
        Caso{"the_earlier_of_one_kind_keeps_it",
             {{Tipo::Etiqueta, u"&Contrato", u"&Contrato"},
              {Tipo::Etiqueta, u"&Código Prototipo", u"Código &Prototipo"},
              {Tipo::Etiqueta, u"&Consoli.Año anterior", u"Consoli.&Año anterior"}}},
        Caso{"first_letters_of_words_first",
             {{Tipo::Boton, u"&Total", u"&Total"}, {Tipo::Grupo, u"  &Tipo de Anticipo  ", u"  Tipo &de Anticipo  "}}},
        Caso{"no_letter_left_no_mark",
             {{Tipo::Opcion, u"&Si", u"&Si"}, {Tipo::Opcion, u"&Si", u"S&i"}, {Tipo::Opcion, u"&Si", u"Si"}}},
        Caso{"only_plain_letters_and_digits",
             {{Tipo::Etiqueta, u"&Año", u"&Año"}, {Tipo::Etiqueta, u"&Añ 2", u"Añ &2"}}},
        Caso{"a_literal_ampersand_stays",
             {{Tipo::Boton, u"A&&B &Copiar", u"A&&B &Copiar"}, {Tipo::Etiqueta, u"&Cerrar", u"C&errar"}}},
        Caso{"unmarked_and_buddyless_captions_are_left_alone",
             {{Tipo::Etiqueta, u"&Valor", u"&Valor"},
              {Tipo::EtiquetaSinCompanero, u"&Valor", u"&Valor"},
              {Tipo::Etiqueta, u"Saldo", u"Saldo"},
              {Tipo::Boton, u"Imprimir", u"Imprimir"}}}),
    [](const testing::TestParamInfo<Caso>& info) { return std::string(info.param.nombre); });

// A dialog inside the window and the items of a menu are windows of their own.
TEST(AcceleratorAssigner, DialogsAndMenusAreTheirOwnWindows)
{
    Ventana v({{Tipo::Menu, u"&Archivo", u"&Archivo"}});
    // Its parent is the window, so a plain search through the children would reach its button too.
    // Being declared after v, it is destroyed first and the window never deletes an object on the
    // stack.
    QDialog dialogo(v.Raiz());
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), &dialogo);
    QMenu* menu = v.Raiz()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* abrir = menu->addAction(QStringLiteral("&Abrir"));
    // Both items ask for A; the first keeps it and the second takes the o that begins its next
    // word.
    QAction* otra = menu->addAction(QStringLiteral("&Abrir otra"));
    // The window's menu already holds A, so "&Aceptar" and "&Abrir" could not keep theirs if they
    // were counted with it.
    AssignAccelerators(v.Raiz());
    EXPECT_EQ(aceptar->text(), QStringLiteral("&Aceptar"));
    EXPECT_EQ(abrir->text(), QStringLiteral("&Abrir")) << "the menu's items are not the window's captions";
    EXPECT_EQ(otra->text(), QStringLiteral("Abrir &otra")) << "but are unique among themselves";
}

// Run again, the marks are the same (the captions as set are remembered); a caption set anew
// counts with its own mark, and gives back the letter it held.
TEST(AcceleratorAssigner, RunningAgainGivesTheSameMarksAndACaptionSetAnewCounts)
{
    // The expected texts are left empty because this test compares the captions itself, after each
    // run.
    Ventana v({{Tipo::Etiqueta, u"&Contrato", u""}, {Tipo::Etiqueta, u"&Código", u""}});
    // The labels are told apart by position, which follows the order the window made them in.
    auto* contrato = v.Raiz()->findChildren<QLabel*>().at(0);
    auto* codigo = v.Raiz()->findChildren<QLabel*>().at(1);
    AssignAccelerators(v.Raiz());
    // C stays with the first label. The second cannot take the accented ó, so its mark goes to d.
    EXPECT_EQ(v.Textos(), (QStringList{QStringLiteral("&Contrato"), U(u"Có&digo")}));
    AssignAccelerators(v.Raiz());
    EXPECT_EQ(v.Textos(), (QStringList{QStringLiteral("&Contrato"), U(u"Có&digo")}));
    contrato->setText(QStringLiteral("&Nro. Contrato"));
    // Only the first label was given a new text. The second still shows "Có&digo", so its return
    // to C has to come from the remembered "&Código" and not from what is on screen.
    AssignAccelerators(v.Raiz());
    EXPECT_EQ(contrato->text(), QStringLiteral("&Nro. Contrato"));
    EXPECT_EQ(codigo->text(), U(u"&Código")) << "its mark back where it was designed, now that C is free";
}

}  // namespace
