#pragma once
// The module's data module and main form (and, when asked, the lookup dialog) created as the
// module's load creates them, over a fresh fixture database of the engine of Engine(), with the
// session's user as the launcher leaves it. Messages go to `mensajes`.
#include "Application.h"
#include "DLLUFORM.h"
#include "Globals.h"
#include "LookupDriver.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include "UNmAntCe.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace zt {

class EntornoForma : public testing::Test {
protected:
    virtual zentra::test::Backend Engine() const = 0;
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Engine());
        base = std::make_unique<BaseAnticipos>(Engine());
        PrepararBase();
        zentra::Application().SetTag(1);
        zentra::gStCodiUsua = base->user.code;
        zentra::gStPassUsua = base->user.password;
        zentra::gStTipoUsuario = base->user.type;
        servidor = base->NuevoServidor();
        dtmNmAntce = zentra::Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
        frmNmAntCe = zentra::Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
        frmNmAntCe->DCOMCnction->SetAppServer(servidor);
        frmNmAntCe->Initialize();
        if (ConDialogo()) {
            Captura = zentra::Application().CreateForm<TCaptura>(QStringLiteral("Captura"));
            // A prompt nobody answers is cancelled, never waited for.
            lt::Responder(*Captura, {}, false);
        }
        ASSERT_TRUE(d()->QryNmAntce->Active()) << mensajes.messages.join(u'\n').toStdString();
    }
    void TearDown() override
    {
        if (frmNmAntCe) {
            // Whatever a case left pending is dropped, so the form goes without asking.
            if (dtmNmAntce) {
                dtmNmAntce->QryNmDAntc->Cancel();
                dtmNmAntce->QryNmAntce->Cancel();
            }
            zentra::Application().Free(frmNmAntCe);
        }
        if (Captura) zentra::Application().Free(Captura);
        if (dtmNmAntce) zentra::Application().Free(dtmNmAntce);
        frmNmAntCe = nullptr;
        Captura = nullptr;
        dtmNmAntce = nullptr;
        zentra::Application().SetTag(1);
        base.reset();
    }
    // What a suite changes in the database before the forms are created.
    virtual void PrepararBase() {}
    virtual bool ConDialogo() const { return false; }

    TdtmNmAntce* d() { return dtmNmAntce; }
    // The window shown and active: its keys answer only there.
    void Mostrar()
    {
        frmNmAntCe->resize(900, 600);
        frmNmAntCe->show();
        Activa();
    }
    // Active again, as on a desktop once a dialog over it has closed.
    void Activa()
    {
        if (frmNmAntCe->isActiveWindow()) return;
        frmNmAntCe->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frmNmAntCe));
    }
    // A key as the clerk presses it, to whatever holds the focus of the window.
    void Tecla(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Activa();
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : static_cast<QWidget*>(frmNmAntCe), key, mods);
    }

    zentra::RecordingMessageService mensajes;
    std::unique_ptr<BaseAnticipos> base;
    std::shared_ptr<ServidorPrueba> servidor;
};

// On both engines; a suite of the forms with helpers of its own derives from EntornoForma and takes
// its engine, or its engine and a case of a table, from zentra::test::OnEngines or OnEnginesWithCases.
using FormaAnticipos = zentra::test::OnEngines<EntornoForma>;

}  // namespace zt
