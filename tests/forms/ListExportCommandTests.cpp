// The list's export command in the main form, offscreen, with the clerk's clicks and keys: the
// files hold what the grid shows after a query by example and a sort by a title click (row count,
// order, names with ñ and accents, amounts and their total), the save dialog (replaced through
// its seam) opens in the documents folder and offers Excel and CSV, the progress window's
// "Cancelar" leaves nothing behind, and the command has a letter of its own, named in its tooltip.
#include "AcceleratorAssigner.h"
#include "DocumentsFolder.h"
#include "FormFixture.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TestHelpers.h"
#include "UNmAntCe_ExportarLista.h"
#include "XlsxReadBack.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace zentra;
using zentra::test::S;

namespace {

struct Pedido {
    QString sugerido, filtros;
    int veces = 0;
};

// The save dialog answered with `archivo` and `filtro` while it lives.
class Dialogo {
public:
    Dialogo(Pedido& pedido, QString archivo, QString filtro)
        : m_anterior(std::exchange(
            TExportarLista::PedirArchivo,
            [&pedido, archivo, filtro](QWidget*, const QString& sugerido, const QString& filtros, QString* elegido) {
                pedido = {sugerido, filtros, pedido.veces + 1};
                if (elegido) *elegido = filtro;
                return archivo;
            }))
    {
    }
    ~Dialogo() { TExportarLista::PedirArchivo = std::move(m_anterior); }

private:
    TExportarLista::FileAsker m_anterior;
};

const QString kExcel = S("Libro de Excel (*.xlsx)");
const QString kCsv = S("CSV separado por punto y coma (*.csv)");

class EntornoLista : public zt::EntornoForma {
protected:
    void PrepararBase() override
    {
        base->Exec(S("UPDATE BI_EMPLE SET NOM_EMPL = 'ÁNGELA MARÍA', APE_EMPL = 'PEÑA ÚSUGA' WHERE COD_EMPR = 1 AND "
                     "COD_EMPL = 1002"));
    }
    TExportarLista* Comando() { return frmNmAntCe->findChild<TExportarLista*>(S("ExportarLista")); }
    TZentraDBgrid* Lista() { return frmNmAntCe->DBGFrm; }
    // A title of the list clicked.
    void ClicEnTitulo(int columna)
    {
        Lista()->scrollTo(Lista()->model()->index(0, columna));
        QHeaderView* titulos = Lista()->horizontalHeader();
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(titulos->sectionViewportPosition(columna) + titulos->sectionSize(columna) / 2,
                                 titulos->height() / 2));
    }
    // Alt+letter where the focus is; a button pressed by its mnemonic clicks once its animation ends.
    void Alt(QChar letra)
    {
        Tecla(Qt::Key(letra.unicode()), Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!Comando()->spbExportarLista->isDown(), 5000);
    }
    QString Celda(int fila, int columna)
    {
        return Lista()->model()->data(Lista()->model()->index(fila, columna)).toString();
    }
};

// The file chosen in the save dialog: its format follows the name's extension, else the filter.
struct CasoArchivo {
    const char* nombre;
    const char* archivo;  // as chosen in the dialog
    bool filtroCsv;       // the filter chosen
    const char* escrito;  // the file written
};
void PrintTo(const CasoArchivo& c, std::ostream* os) { *os << c.nombre; }

class ListExportFiles : public zentra::test::OnEnginesWithCases<EntornoLista, CasoArchivo> {};

TEST_P(ListExportFiles, HoldWhatTheListShowsAfterAQueryAndASort)
{
    const CasoArchivo& c = TheCase();
    Mostrar();
    frmNmAntCe->PgCFrm->setCurrentWidget(Lista());
    frmNmAntCe->DBQbe1->Consultar({{S("PRO_CESA"), S("N")}});
    ClicEnTitulo(7);
    ClicEnTitulo(7);  // the largest advances first

    // The screen: its rows, names and amounts, and their total.
    const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
    const int filas = Lista()->model()->rowCount();
    ASSERT_EQ(filas, 3) << "the query keeps the advances not processed";
    QStringList nombres, valores;
    double total = 0;
    for (int f = 0; f < filas; ++f) {
        nombres << Celda(f, 1);
        valores << Celda(f, 7);
        total += colombia.toDouble(Celda(f, 7));
    }
    ASSERT_EQ(nombres, (QStringList{S("EDI TADO"), S("ÁNGELA MARÍA PEÑA ÚSUGA"), S("ANA MARIA ROJAS")}))
        << "sorted by the value, downwards";
    EXPECT_EQ(total, 1100000);
    const int actual = d()->QryNmAntce->RecNo();

    QTemporaryDir carpeta;
    Pedido pedido;
    const Dialogo dialogo(pedido, carpeta.filePath(S(c.archivo)), c.filtroCsv ? kCsv : kExcel);
    QTest::mouseClick(Comando()->spbExportarLista, Qt::LeftButton);
    ASSERT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    EXPECT_EQ(pedido.veces, 1);
    EXPECT_EQ(pedido.sugerido, QDir(DocumentsFolder()).filePath(S("anticipos.xlsx")));
    EXPECT_EQ(pedido.filtros, kExcel + S(";;") + kCsv);
    const QString archivo = carpeta.filePath(S(c.escrito));
    EXPECT_EQ(frmNmAntCe->Estado(), S("Lista exportada a «%1»: 3 anticipo(s).").arg(archivo));
    EXPECT_EQ(d()->QryNmAntce->RecNo(), actual) << "the list stays on its record";
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{S(c.escrito)});

    if (archivo.endsWith(S(".csv"))) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lineas = QString::fromUtf8(f.readAll().mid(3)).split(S("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lineas.size(), filas + 2);
        for (int r = 0; r < filas; ++r) {
            const QStringList campos = lineas.at(r + 1).split(u';');
            EXPECT_EQ(campos.value(1), nombres.at(r));
            EXPECT_EQ(campos.value(7), QString(valores.at(r)).remove(u'.')) << "a plain number, a decimal comma";
            EXPECT_EQ(campos.value(10), Celda(r, 10)) << "the word the list shows";
        }
        EXPECT_EQ(lineas.last().split(u';').value(7), S("1100000,00"));
    } else {
        const test::XlsxReadBack libro(archivo);
        ASSERT_EQ(libro.Rows().size(), filas + 2);
        for (int r = 0; r < filas; ++r) {
            const QString fila = QString::number(r + 2);
            EXPECT_EQ(libro.Cell(S("B") + fila).value, nombres.at(r));
            EXPECT_EQ(libro.Cell(S("H") + fila).value.toDouble(), colombia.toDouble(valores.at(r)));
            EXPECT_EQ(libro.Cell(S("L") + fila).value, Celda(r, 11));
        }
        EXPECT_EQ(libro.Cell(S("H") + QString::number(filas + 2)).value.toDouble(), total);
    }
}

const CasoArchivo kArchivos[] = {
    {"Excel", "anticipos", false, "anticipos.xlsx"},
    {"CSV por el filtro", "anticipos", true, "anticipos.csv"},
    {"CSV por el nombre", "anticipos.csv", false, "anticipos.csv"},
};

INSTANTIATE_TEST_SUITE_P(Engines, ListExportFiles, testing::Combine(test::AllBackends(), testing::ValuesIn(kArchivos)),
                         test::BackendCaseName<CasoArchivo>);

class ListExportCommand : public zentra::test::OnEngines<EntornoLista> {};

// The progress window shows at once here (the wait made 0), and its "Cancelar" is clicked while
// the list is being read: nothing is written, not even beside the name.
TEST_P(ListExportCommand, CancellingTheProgressWindowLeavesNothing)
{
    Mostrar();
    const int espera = std::exchange(TExportarLista::EsperaProgreso, 0);
    QTemporaryDir carpeta;
    Pedido pedido;
    const Dialogo dialogo(pedido, carpeta.filePath(S("anticipos.xlsx")), kExcel);
    bool cancelado = false;
    std::function<void()> cancelar = [&] {
        auto* progreso = frmNmAntCe->findChild<QProgressDialog*>(S("ProgresoExportarLista"));
        QPushButton* boton = progreso ? progreso->findChild<QPushButton*>() : nullptr;
        if (!boton || !progreso->isVisible()) {
            QTimer::singleShot(0, frmNmAntCe, cancelar);
            return;
        }
        EXPECT_EQ(boton->text(), S("Cancelar"));
        QTest::mouseClick(boton, Qt::LeftButton);
        cancelado = true;
    };
    QTimer::singleShot(0, frmNmAntCe, cancelar);
    Comando()->MnuExportarLista->trigger();
    TExportarLista::EsperaProgreso = espera;
    EXPECT_TRUE(cancelado);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    EXPECT_EQ(frmNmAntCe->Estado(), S("Se canceló la exportación de la lista; no se escribió ningún archivo."));
    EXPECT_TRUE(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// In the File menu after the preview and in the toolbar; the toolbar's letter is its own in the
// window, its tooltip names it, and Alt with it runs the command. An advance being changed is
// saved or cancelled first: the file holds what is stored.
TEST_P(ListExportCommand, TheCommandHasItsOwnLetterNamedInItsTooltip)
{
    Mostrar();
    const QList<QAction*> archivo = frmNmAntCe->Archivo1->actions();
    ASSERT_TRUE(archivo.contains(Comando()->MnuExportarLista));
    EXPECT_EQ(archivo.indexOf(Comando()->MnuExportarLista), archivo.indexOf(frmNmAntCe->Imprimir3) + 1);
    EXPECT_EQ(Comando()->spbExportarLista->parentWidget(), frmNmAntCe->spbPreview->parentWidget());

    const QChar letra = MnemonicLetter(Comando()->spbExportarLista->text());
    ASSERT_FALSE(letra.isNull());
    int conLaLetra = 0;
    for (const Accelerator& a : AssignAccelerators(frmNmAntCe)) conLaLetra += a.letter == letra;
    EXPECT_EQ(conLaLetra, 1) << "Alt+" << QString(letra).toStdString() << " answers only this command";
    QHelpEvent ayuda(QEvent::ToolTip, QPoint(2, 2), Comando()->spbExportarLista->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(Comando()->spbExportarLista, &ayuda);
    EXPECT_EQ(Comando()->spbExportarLista->toolTip(), S("Exportar la lista a Excel o CSV (Alt+%1)").arg(letra));

    Pedido pedido;
    const Dialogo dialogo(pedido, QString(), kExcel);  // the clerk closes the dialog
    Alt(letra);
    EXPECT_EQ(pedido.veces, 1);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();

    d()->QryNmAntce->Edit();
    Alt(letra);
    EXPECT_EQ(pedido.veces, 1) << "no dialog while editing";
    EXPECT_EQ(mensajes.messages,
              QStringList{S("Grabe o cancele los cambios antes de exportar: la lista se exporta como está grabada.")});
}

INSTANTIATE_TEST_SUITE_P(Engines, ListExportCommand, test::AllBackends(), test::BackendParamName);

}  // namespace
