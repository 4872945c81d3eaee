// The "Trámite" tab as a clerk uses it, offscreen, with keys: a housing advance from its request to
// its approval with its documents; moves the rules refuse, with their reasons and the field to
// correct; a document opened from a private file; the pending requests and the status line; the
// window's marks, none repeated.
#include "DNmAntce_Tramite.h"
#include "DlgMotivo.h"
#include "DlgPendientes.h"
#include "DlgSoporte.h"
#include "FormFixture.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TZsCmbCodigo.h"
#include "UNmAntCe_Tramite.h"
#include <QAbstractButton>
#include <QFileDialog>
#include <QStandardPaths>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <sys/stat.h>

using namespace zentra;
using namespace nmantce;
using zt::U;

namespace {

// The text goes into a PDF comment line, so that two documents made here differ in their bytes
// while both keep the same header and trailer.
QByteArray Pdf(const char* texto)
{
    return QByteArray("%PDF-1.4\n% ") + texto
        + "\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

// Drives the tab through real key events, which go to whatever widget has the focus. The tests
// therefore depend on the tab order and on the window being active, and check the focus at the
// points where a wrong landing would type into another field.
class TramiteForm : public zt::FormaAnticipos {
protected:
    void SetUp() override
    {
        zt::FormaAnticipos::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function. Without
        // this check the code below would go on with a fixture that is not ready.
        if (HasFatalFailure() || IsSkipped()) return;
        abierto.clear();
        // Replaces the function that opens a file on the desktop: the path is recorded and success
        // returned, so no viewer is started.
        TPnlTramite::AbrirArchivo = [this](const QString& archivo) {
            abierto << archivo;
            return true;
        };
    }
    void TearDown() override
    {
        // The replacement is shared by the class and captures this fixture, so it has to be
        // removed before the fixture is destroyed. The pending edit of the procedure is then
        // dropped, before the base frees the windows.
        TPnlTramite::AbrirArchivo = nullptr;
        if (dtmNmAntce) dtmNmAntce->Tramite->QryNmAntde->Cancel();
        zt::FormaAnticipos::TearDown();
    }
    TPnlTramite* P() { return frmNmAntCe->PnlTramite; }
    TdtmNmTramite* T() { return d()->Tramite; }
    // The keys, with the modifiers, to whatever holds the focus.
    void Alt(Qt::Key k) { Tecla(k, Qt::AltModifier); }
    void CtrlMayus(Qt::Key k) { Tecla(k, Qt::ControlModifier | Qt::ShiftModifier); }
    void Escribir(const QString& texto)
    {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClicks(foco, texto);
    }
    // Runs `pasos` once the modal dialog of type D appears (a button pressed by its mark clicks a
    // moment later), as the window the keys go to.
    template <class D>
    static void CuandoAparezca(QObject* duenio, const std::function<void(D*)>& pasos)
    {
        // A modal dialog keeps its caller waiting inside its own event loop, so the steps cannot
        // simply follow the call that opens it. This timer fires inside that loop and looks for
        // the dialog every 5 ms; it must be started before the dialog is opened.
        auto* reloj = new QTimer(duenio);
        reloj->setInterval(5);
        QObject::connect(reloj, &QTimer::timeout, duenio, [reloj, pasos] {
            auto* dialogo = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialogo || !dialogo->isVisible()) return;
            // Stopped before the steps run, because they may wait on events themselves, and a
            // timer still running would start them a second time.
            reloj->stop();
            reloj->deleteLater();
            // A window over the form counts as active with it: its own activation is awaited.
            dialogo->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([dialogo] { return QApplication::activeWindow() == dialogo; }));
            pasos(dialogo);
        });
        reloj->start();
    }
    // Runs `pasos` inside the modal dialog of type D that `abrir` shows; the steps must close it.
    template <class D>
    void EnDialogo(const std::function<void(D*)>& pasos, const std::function<void()>& abrir)
    {
        // Shows whether the steps ran at all. If the dialog never appeared, their expectations
        // would not be checked and the test would pass without them.
        bool corrio = false;
        CuandoAparezca<D>(frmNmAntCe, [&](D* dialogo) {
            corrio = true;
            pasos(dialogo);
            // A button pressed by its mark closes the dialog a moment later, so closing is waited
            // for. If it stays open it is rejected, since otherwise the call to abrir would not
            // return.
            if (!QTest::qWaitFor([dialogo] { return !dialogo->isVisible(); })) {
                ADD_FAILURE() << "the steps left the dialog open";
                dialogo->reject();
            }
        });
        abrir();
        EXPECT_TRUE(corrio);
    }
    // A key to the focus of the active (modal) window.
    static void En(QWidget* ventana, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The focus may still be in another window, and a key sent there would miss the dialog. In
        // that case the key goes to the window itself.
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClick(foco && foco->window() == ventana ? foco : ventana, k, m);
    }
    static void Escribe(QWidget* ventana, const QString& texto)
    {
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClicks(foco && foco->window() == ventana ? foco : ventana, texto);
    }
    QString Archivo(const QString& nombre, const QByteArray& contenido)
    {
        // The file is closed when f goes out of scope at the return, so its contents are complete
        // on disk by the time the caller uses the path. It lives in the fixture's temporary folder
        // and is removed with it.
        QFile f(carpeta.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return f.fileName();
    }
    QString Valor(const QString& sql) { return base->Valor(sql).toString(); }
    // On the advance of the list with that number, on the Trámite tab, by the keys.
    void AlTramiteDe(int rmt)
    {
        // Moves in the list first and then presses the mark of the tab. The last two assertions
        // check that the procedure's data module followed to the same advance, which later steps
        // that write through T() rely on.
        ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, rmt}));
        Alt(Qt::Key_M);
        ASSERT_EQ(frmNmAntCe->PgCFrm->tabText(frmNmAntCe->PgCFrm->currentIndex()), U(u"Trá&mite"));
        ASSERT_TRUE(T()->HayTramite());
        ASSERT_EQ(T()->Anticipo(), rmt);
    }

    QStringList abierto;
    QTemporaryDir carpeta;
};

TEST_P(TramiteForm, AHousingAdvanceFromRequestToApprovalWithTheKeyboardOnly)
{
    // The clerk's home, with its documents folder, where the file dialog opens.
    QTemporaryDir casa;
    ASSERT_TRUE(QDir(casa.path()).mkpath(QStringLiteral("Documents")));
    const QByteArray antes = qgetenv("HOME");
    // The file dialog is expected to open in the user's documents, and on Linux that location
    // derives from HOME. It is changed before the window is shown, and the scope guard puts it
    // back even when an assertion leaves the test early.
    qputenv("HOME", QFile::encodeName(casa.path()));
    const auto devolver = qScopeGuard([antes] { qputenv("HOME", antes); });
    Mostrar();
    AlTramiteDe(6);  // 1002 LUIS PEREZ, 300,000, entered by another user
    EXPECT_EQ(P()->LblEstado->text(), U(u"Anticipo N.º 6: Solicitado"));
    EXPECT_FALSE(P()->BtnVerificar->isEnabled()) << "no purpose, no documents";
    EXPECT_FALSE(P()->BtnRecibir->isEnabled());

    // The purpose, the regime (the fund pays), the fund, the beneficiary, the house, the value.
    // The purpose, the regime and the fund have no free letter in the window: Tab reaches them.
    Alt(Qt::Key_Q);
    // Alt+Q lands between the purpose and the fund: two steps back reach the purpose here, and
    // further down one Tab from the same place reaches the fund's number.
    Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), P()->CmbDestino) << QApplication::focusWidget()->objectName().toStdString();
    // The first Down already chooses a purpose and writes it to its field, with no need to leave
    // the combo.
    Tecla(Qt::Key_Down);
    EXPECT_EQ(T()->QryNmAntdeCOD_DEST->AsString(), QStringLiteral("VIV_COMPRA"));
    // Into the regime's group, on the choice not yet made.
    Tecla(Qt::Key_Tab);
    // Tab enters the group on one of its buttons without choosing it, so the caption is checked
    // first and Space then makes the choice.
    const auto* ley50 = qobject_cast<const QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(ley50, nullptr);
    ASSERT_EQ(ley50->text(), QStringLiteral("Ley 50 de 1990"));
    Tecla(Qt::Key_Space);
    EXPECT_EQ(T()->QryNmAntdeREG_CESA->AsString(), QStringLiteral("L"));
    // Nobody typed this value: choosing the regime L also sets who pays to F.
    EXPECT_EQ(T()->QryNmAntdePAG_ANTI->AsString(), QStringLiteral("F"));
    Alt(Qt::Key_Q);
    Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), P()->DBENitFond);
    // From here the values are typed as a clerk might, in lower case and with a thousands
    // separator, and the checks after the save compare them with the stored form: "50c-1234567"
    // becomes "50C-1234567" and "300.000" becomes 300000.
    Escribir(QStringLiteral("800227940-6"));
    Tecla(Qt::Key_Tab);
    Escribir(QStringLiteral("fondo porvenir"));
    Alt(Qt::Key_B);
    ASSERT_EQ(QApplication::focusWidget(), P()->DBENomBene);
    Escribir(QStringLiteral("LUIS PEREZ"));
    Tecla(Qt::Key_Tab);
    Escribir(QStringLiteral("1002"));
    Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), P()->CmbParBene);
    Tecla(Qt::Key_Down);
    Alt(Qt::Key_J);
    Escribir(QStringLiteral("50c-1234567"));
    Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), P()->DBEValSopo);
    Escribir(QStringLiteral("300.000"));
    Tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(T()->QryNmAntde->State(), DataSetState::Browse);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOM_FOND FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("FONDO PORVENIR"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT REF_BIEN FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("50C-1234567"));
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT VAL_SOPO FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")).toDouble(),
        300000);
    EXPECT_EQ(frmNmAntCe->Estado(), U(u"Trámite del anticipo N.º 6 grabado."));
    // Saving the purpose is what makes the required documents known: receiving them is now
    // possible, and the tooltip of the verify button names the ones that are missing.
    EXPECT_TRUE(P()->BtnRecibir->isEnabled());
    EXPECT_TRUE(P()->BtnVerificar->toolTip().startsWith(U(u"Faltan soportes obligatorios para el anticipo N.º 6")))
        << P()->BtnVerificar->toolTip().toStdString();

    // The promise, its file chosen in the file dialog; then the certificate, its path typed.
    const QString hace3 = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy"));
    const QString promesa = Archivo(QStringLiteral("promesa.pdf"), Pdf("promesa")),
                  tradicion = Archivo(QStringLiteral("tradicion.pdf"), Pdf("tradicion"));
    EnDialogo<TDlgSoporte>(
        [&](TDlgSoporte* dlg) {
            EXPECT_EQ(dlg->Requisito(), QStringLiteral("PROMESA")) << "the document of the row in sight";
            EXPECT_EQ(QApplication::focusWidget(), dlg->EdtFecha);
            En(dlg, Qt::Key_F, Qt::AltModifier);
            Escribe(dlg, hace3);
            bool elegido = false;
            // Armed before Alt+E, because the file dialog is modal too. Its steps run nested
            // inside those of the document dialog.
            CuandoAparezca<QFileDialog>(dlg, [&](QFileDialog* archivos) {
                EXPECT_EQ(archivos->directory().absolutePath(),
                          QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath())
                    << "it opens in the user's documents";
                // fileNameEdit is the object name Qt gives the name edit of its own file dialog,
                // so this finds it only when the native dialog is not in use.
                auto* nombre = archivos->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(nombre, nullptr);
                nombre->setFocus();
                QTest::keyClicks(nombre, promesa);
                QTest::keyClick(nombre, Qt::Key_Return);
                elegido = true;
            });
            En(dlg, Qt::Key_E, Qt::AltModifier);
            // Both conditions are needed: the file was entered, and the document dialog is again
            // the active modal one. Keys sent earlier would still go to the file dialog.
            ASSERT_TRUE(QTest::qWaitFor([&] { return elegido && QApplication::activeModalWidget() == dlg; }));
            // Back in the dialog, as a desktop gives it the keys again.
            dlg->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }));
            EXPECT_EQ(dlg->Archivo(), QDir::toNativeSeparators(promesa));
            En(dlg, Qt::Key_C, Qt::AltModifier);
        },
        [&] { CtrlMayus(Qt::Key_D); });
    Activa();
    EnDialogo<TDlgSoporte>(
        [&](TDlgSoporte* dlg) {
            // The second document takes the other road: the requirement is changed with Down from
            // the one proposed, the path is typed instead of chosen, and Enter accepts in place of
            // the button's mark.
            En(dlg, Qt::Key_D, Qt::AltModifier);
            ASSERT_EQ(QApplication::focusWidget(), dlg->CmbRequisito);
            En(dlg, Qt::Key_Down);
            ASSERT_EQ(dlg->Requisito(), QStringLiteral("TRADICION"));
            En(dlg, Qt::Key_F, Qt::AltModifier);
            Escribe(dlg, hace3);
            En(dlg, Qt::Key_R, Qt::AltModifier);
            Escribe(dlg, tradicion);
            En(dlg, Qt::Key_Return);
        },
        [&] { CtrlMayus(Qt::Key_D); });
    Activa();
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANSOP"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6")), 2);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();

    // Verified, then approved.
    ASSERT_TRUE(P()->BtnVerificar->isEnabled()) << P()->BtnVerificar->toolTip().toStdString();
    // The assertion before each shortcut makes a refusal readable: if the button is disabled, the
    // failure prints its tooltip with the reason.
    CtrlMayus(Qt::Key_V);
    EXPECT_EQ(Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("V"));
    ASSERT_TRUE(P()->BtnAprobar->isEnabled()) << P()->BtnAprobar->toolTip().toStdString();
    // The answer has to be set before the key, because the question is asked and answered while
    // the shortcut is being handled.
    mensajes.answers = {Answer::Yes};
    CtrlMayus(Qt::Key_A);
    EXPECT_EQ(mensajes.questions, QStringList{U(u"¿Aprobar el anticipo N.º 6 de LUIS PEREZ por 300.000,00?")});
    EXPECT_EQ(Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("A"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT USU_APRO FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              base->user.code);
    EXPECT_EQ(frmNmAntCe->Estado(), U(u"Anticipo N.º 6: Aprobado."));
    EXPECT_TRUE(P()->LblEstado->text().startsWith(U(u"Anticipo N.º 6: Aprobado, aprobado por ") + base->user.code));
    EXPECT_FALSE(P()->BtnAprobar->isEnabled());
    EXPECT_TRUE(P()->BtnEntregar->isEnabled());
    EXPECT_TRUE(P()->DBENomBene->isReadOnly()) << "approved, its data no longer change";

    // The history: the procedure's save, two documents, the two moves.
    ASSERT_GE(P()->TreHistoria->topLevelItemCount(), 5);
    // The rows are read from the end, so extra events at the start do not matter. With five rows,
    // row 4 is the approval, row 3 the verification and row 2 the second document.
    const int n = P()->TreHistoria->topLevelItemCount();
    EXPECT_EQ(P()->TreHistoria->topLevelItem(n - 1)->text(3), U(u"Soportes verificados → Aprobado"));
    EXPECT_EQ(P()->TreHistoria->topLevelItem(n - 1)->text(2), base->user.code);
    EXPECT_EQ(P()->TreHistoria->topLevelItem(n - 2)->text(3), U(u"Solicitado → Soportes verificados"));
    EXPECT_EQ(P()->TreHistoria->topLevelItem(n - 3)->child(1)->text(4),
              U(u"Soporte N.º 2: Documento: certificado de tradición y libertad"));
    // The tree must show exactly as many events as are stored for the advance.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANEVE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6")), n);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

TEST_P(TramiteForm, ARefusedMoveSaysWhyAndPutsTheFocusOnWhatToCorrect)
{
    Mostrar();
    AlTramiteDe(6);
    // The purpose is set through the data set, not by keys, since what this test looks at is the
    // refusals.
    T()->QryNmAntde->Edit();
    T()->QryNmAntdeCOD_DEST->SetAsString(QStringLiteral("VIV_HIPOTECA"));
    T()->QryNmAntde->Post();
    // Verifying without the documents: the reason, and the list of documents to complete.
    EXPECT_FALSE(P()->BtnVerificar->isEnabled());
    const QString faltan =
        U(u"Faltan soportes obligatorios para el anticipo N.º 6: certificado de tradición y libertad, paz y salvo o "
          u"extracto del crédito hipotecario, registro civil o declaración extrajuicio del parentesco.");
    // The tooltip and the message share one sentence; only the tooltip adds the shortcut.
    EXPECT_EQ(P()->BtnVerificar->toolTip(), faltan + U(u" (Ctrl+Mayús+V)"));
    // The shortcut works although the button is disabled: it gives the reason and moves the focus
    // to the table of documents.
    CtrlMayus(Qt::Key_V);
    EXPECT_EQ(mensajes.messages, QStringList{faltan});
    EXPECT_EQ(QApplication::focusWidget(), P()->TblSoportes);

    // Verified (as another session left it): approving without a supported value.
    base->Exec(QStringLiteral("UPDATE NM_ANTDE SET EST_TRAM = 'V' WHERE COD_EMPR = 1 AND RMT_ANTI = 6"));
    // The state was changed directly in the database, so the data module has to catch up before
    // the key is pressed.
    T()->Seguir();
    mensajes.messages.clear();
    Activa();
    CtrlMayus(Qt::Key_A);
    // Being verified is not enough to approve: the documents are checked again and the same
    // sentence comes back. value(0) gives an empty text rather than failing when no message
    // arrived.
    EXPECT_EQ(mensajes.messages.value(0), faltan);
    // Three documents were missing. Changing the relationship drops the one that proves kinship,
    // and the two received below complete the rest, which leaves the supported value as the next
    // reason to refuse.
    base->Exec(QStringLiteral("UPDATE NM_ANTDE SET PAR_BENE = 'T' WHERE COD_EMPR = 1 AND RMT_ANTI = 6"));
    T()->Seguir();
    for (const char* requisito : {"TRADICION", "HIPOTECA"})
        T()->RecibirSoporte(QString::fromLatin1(requisito), QDate::currentDate(), QStringLiteral("x.pdf"),
                            Pdf(requisito), QDate::currentDate());
    mensajes.messages.clear();
    Activa();
    CtrlMayus(Qt::Key_A);
    EXPECT_EQ(mensajes.messages, QStringList{U(u"Registre el valor que soportan los documentos del anticipo N.º 6.")});
    EXPECT_EQ(QApplication::focusWidget(), P()->DBEValSopo);
    EXPECT_EQ(Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("V"));

    // Rejecting asks its reason; cancelled, nothing changes; given, the request is rejected.
    mensajes.messages.clear();
    // Escape closes the reason dialog, and the state read next must still be V.
    EnDialogo<TDlgMotivo>([&](TDlgMotivo* dlg) { En(dlg, Qt::Key_Escape); }, [&] { CtrlMayus(Qt::Key_R); });
    Activa();
    EXPECT_EQ(Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("V"));
    EnDialogo<TDlgMotivo>(
        [&](TDlgMotivo* dlg) {
            // The accept button opens only once a reason is typed, so Enter on the next lines
            // works because text was entered first.
            EXPECT_FALSE(dlg->BtnAceptar->isEnabled()) << "no reason, nothing to accept";
            Escribe(dlg, QStringLiteral("EL CREDITO NO ES DE VIVIENDA"));
            En(dlg, Qt::Key_Return);
        },
        [&] { CtrlMayus(Qt::Key_R); });
    Activa();
    EXPECT_EQ(Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("R"));
    // The reason is kept in the event that records the move to R, not in the procedure's own row.
    EXPECT_EQ(
        Valor(QStringLiteral("SELECT MOT_EVEN FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 6 AND EST_NUEV = 'R'")),
        QStringLiteral("EL CREDITO NO ES DE VIVIENDA"));
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    // R is a final state: each of the five moves is closed, and each says that the procedure ended
    // instead of listing what is missing.
    for (QPushButton* b : {P()->BtnVerificar, P()->BtnAprobar, P()->BtnEntregar, P()->BtnRechazar, P()->BtnAnular}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(b->toolTip().startsWith(U(u"El anticipo N.º 6 está Rechazado: su trámite terminó")))
            << b->toolTip().toStdString();
    }
}

TEST_P(TramiteForm, ADocumentOpensFromAPrivateCopyOfItsVeryBytes)
{
    Mostrar();
    AlTramiteDe(6);
    T()->QryNmAntde->Edit();
    T()->QryNmAntdeCOD_DEST->SetAsString(QStringLiteral("VIV_COMPRA"));
    T()->QryNmAntde->Post();
    // The length is given explicitly because the data holds zero bytes, and a constructor without
    // it would stop at the first one. Comparing the opened copy with it shows that zeros and line
    // ends come through unchanged.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-imagen-de-prueba", 32);
    T()->RecibirSoporte(QStringLiteral("PROMESA"), QDate::currentDate(), QStringLiteral("foto.png"), png,
                        QDate::currentDate());
    Alt(Qt::Key_U);
    ASSERT_EQ(QApplication::focusWidget(), P()->TblSoportes);
    // The promise received is the first row.
    Tecla(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(P()->BtnAbrir->isEnabled());
    CtrlMayus(Qt::Key_O);
    ASSERT_EQ(abierto.size(), 1);
    const QString copia = abierto.first();
    // The copy is named after the advance and the document number and keeps only the extension of
    // the received name: foto.png becomes anticipo-6-soporte-1.png.
    EXPECT_TRUE(copia.endsWith(QStringLiteral("anticipo-6-soporte-1.png"))) << copia.toStdString();
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png);
    // The mask 0777 leaves the permission bits only. The file must be readable and writable by its
    // owner alone (0600), and its folder open to the owner alone (0700).
    struct stat archivo {}, carpetaPrivada {};
    ASSERT_EQ(::stat(QFile::encodeName(copia).constData(), &archivo), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(copia).absolutePath()).constData(), &carpetaPrivada), 0);
    EXPECT_EQ(archivo.st_mode & 0777, 0600u);
    EXPECT_EQ(carpetaPrivada.st_mode & 0777, 0700u);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    // The copies go with the window.
    zentra::Application().Free(frmNmAntCe);
    // The form was freed on the line above, so the global pointer is cleared before anything else
    // can use it. The copy must have gone with the form, not at the end of the program.
    frmNmAntCe = nullptr;
    EXPECT_FALSE(QFileInfo::exists(copia));
}

TEST_P(TramiteForm, TheStatusLineCountsWhatIsDueTodayAndThePendingListGoesToIt)
{
    // Advance 5 due today, 6 overdue, 9 due later; the others decided.
    const QDate hoy = QDate::currentDate();
    // The data module takes its date from this function, so the whole test works with one day even
    // if midnight passes while it runs.
    T()->SetHoy([hoy] { return hoy; });
    // The first arg call fills the state and the date together, and the second puts the number in
    // the remaining %3.
    const auto solicitado = [&](int rmt, const char* estado, QDate dia) {
        base->Exec(QStringLiteral("UPDATE NM_ANTDE SET EST_TRAM = '%1', FEC_SOLI = '%2 00:00:00.000' WHERE COD_EMPR = "
                                  "1 AND RMT_ANTI = %3")
                       .arg(QLatin1String(estado), dia.toString(Qt::ISODate))
                       .arg(rmt));
    };
    // The day from which today is the fifth business day; none when today is no business day.
    QDate cinco = hoy;
    // Tries the twenty days before today and keeps the latest one whose due day is today. If none
    // fits, cinco stays at today, and the check further down decides which of the two status texts
    // to expect.
    for (QDate dia = hoy.addDays(-20); dia < hoy; dia = dia.addDays(1))
        if (T()->VenceEn(dia) == hoy) cinco = dia;
    solicitado(5, "S", cinco);
    solicitado(6, "S", hoy.addDays(-30));
    // Advance 9 is already verified but still counts as pending. Advances 7 and 8 are as old as
    // the overdue 6, yet being approved and rejected they must not be counted.
    solicitado(9, "V", hoy);
    solicitado(7, "A", hoy.addDays(-30));
    solicitado(8, "R", hoy.addDays(-30));
    const bool vencenHoy = T()->VenceEn(cinco) == hoy;
    frmNmAntCe->PnlTramite->ContarVencimientos();
    EXPECT_EQ(frmNmAntCe->PnlTramite->LblVencimientos->text(),
              vencenHoy ? QStringLiteral("Trámites: 1 vence hoy, 1 vencido")
                        : QStringLiteral("Trámites: ninguno vence hoy, 1 vencido"));
    EXPECT_TRUE(frmNmAntCe->PnlTramite->LblVencimientos->isVisibleTo(frmNmAntCe));

    Mostrar();
    EnDialogo<TDlgPendientes>(
        [&](TDlgPendientes* dlg) {
            // The pending ones are 5, 6 and 9, ordered by urgency: the overdue 6 comes first, in
            // its warning colour, and 9, requested today, comes last.
            ASSERT_EQ(dlg->TblPendientes->rowCount(), 3);
            EXPECT_EQ(dlg->TblPendientes->item(0, 0)->text(), QStringLiteral("6"));
            EXPECT_TRUE(dlg->TblPendientes->item(0, 6)->text().startsWith(QStringLiteral("Vencida hace ")));
            EXPECT_EQ(dlg->TblPendientes->item(0, 0)->foreground().color(), QColor(163, 32, 0));
            EXPECT_EQ(dlg->TblPendientes->item(2, 0)->text(), QStringLiteral("9"));
            // To the last one, and there.
            En(dlg, Qt::Key_End, Qt::ControlModifier);
            // Enter closes the list and takes the window to the advance of the chosen row, with
            // the procedure tab in front and its data on the same number.
            En(dlg, Qt::Key_Return);
        },
        [&] { Tecla(Qt::Key_F9); });
    EXPECT_EQ(d()->QryNmAntceRMT_ANTI->AsInteger(), 9);
    EXPECT_EQ(frmNmAntCe->PgCFrm->tabText(frmNmAntCe->PgCFrm->currentIndex()), U(u"Trá&mite"));
    EXPECT_EQ(T()->Anticipo(), 9);
}

TEST_P(TramiteForm, AProcedureBeingTypedIsAskedAboutOnClose)
{
    Mostrar();
    AlTramiteDe(6);
    Alt(Qt::Key_B);
    Escribir(QStringLiteral("LUIS"));
    // With Cancel the window has to stay open. The text was typed without leaving its edit, so
    // finding it in the field shows that the close attempt passed it on before asking.
    mensajes.answers = {Answer::Cancel};
    EXPECT_FALSE(frmNmAntCe->close());
    ASSERT_EQ(mensajes.questions.size(), 1);
    EXPECT_EQ(T()->QryNmAntdeNOM_BENE->AsString(), QStringLiteral("LUIS"))
        << "the typed text reached its field, nothing lost";
    // The second attempt answers Save, which must store the name and let the window close.
    mensajes.answers = {Answer::Save};
    EXPECT_TRUE(frmNmAntCe->close());
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOM_BENE FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")),
              QStringLiteral("LUIS"));
}

// Every mark of the new tab (and the tab's own) appears nowhere else in the window: the labels,
// buttons, group boxes, tabs and menus of all its pages.
TEST_P(TramiteForm, TheTabsMarksAreUniqueInTheWholeWindow)
{
    // Returns the letter after the first single ampersand, in upper case, so "Trá&mite" gives M. A
    // doubled ampersand is a literal one and is skipped, one at the very end marks nothing, and a
    // text without a mark gives a null character.
    const auto marca = [](const QString& texto) -> QChar {
        for (int i = 0; i + 1 < texto.size(); ++i) {
            if (texto[i] != QLatin1Char('&')) continue;
            if (texto[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return texto[i + 1].toUpper();
        }
        return QChar();
    };
    struct Rotulo {
        QString texto;
        bool delTramite;
    };
    QList<Rotulo> rotulos;
    const auto deTramite = [&](const QWidget* w) { return P()->isAncestorOf(w) || w == P(); };
    // The search goes through all descendants, including those on pages not in front, because a
    // mark has to be unique across the window and not just on the visible tab.
    for (const QWidget* w : frmNmAntCe->findChildren<QWidget*>()) {
        if (const auto* l = qobject_cast<const QLabel*>(w)) rotulos << Rotulo{l->text(), deTramite(w)};
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) rotulos << Rotulo{b->text(), deTramite(w)};
        else if (const auto* g = qobject_cast<const QGroupBox*>(w)) rotulos << Rotulo{g->title(), deTramite(w)};
    }
    // Tab captions are not widgets of their own and are read from the tab control. The tab whose
    // page holds the panel counts as part of the procedure.
    for (int i = 0; i < frmNmAntCe->PgCFrm->count(); ++i)
        rotulos << Rotulo{frmNmAntCe->PgCFrm->tabText(i), frmNmAntCe->PgCFrm->widget(i)->isAncestorOf(P())};
    // Menu titles and the items directly under them are collected, and count as outside the tab.
    for (const QAction* a : frmNmAntCe->MainMenu1->actions()) {
        rotulos << Rotulo{a->text(), false};
        if (a->menu())
            for (const QAction* item : a->menu()->actions()) rotulos << Rotulo{item->text(), false};
    }
    QMap<QChar, QStringList> nuestras, otras;
    for (const Rotulo& r : rotulos) {
        const QChar m = marca(r.texto);
        if (m.isNull()) continue;
        (r.delTramite ? nuestras : otras)[m] << r.texto;
    }
    // Captions without a letter free in the window (Destino, Régimen, Fondo) have no mark.
    EXPECT_GE(nuestras.size(), 6);
    for (auto it = nuestras.cbegin(); it != nuestras.cend(); ++it) {
        SCOPED_TRACE(QString(it.key()).toStdString());
        // More than one text under a letter means a repeat within the tab; the check after it
        // looks for the same letter in the rest of the window. Both print the captions that clash.
        EXPECT_EQ(it.value().size(), 1) << it.value().join(u',').toStdString();
        EXPECT_FALSE(otras.contains(it.key()))
            << it.value().join(u',').toStdString() << " and " << otras.value(it.key()).join(u',').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TramiteForm, test::AllBackends(), test::BackendParamName);

}  // namespace
