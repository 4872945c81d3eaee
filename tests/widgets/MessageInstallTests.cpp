// A program that installs no message service: the controls install none either, and what they
// have to say goes to stderr instead of a box nobody could close (or a crash).
#include "MessageService.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TZInfoAyuda.h"
#include "TZNavegador.h"
#include "TZNotas.h"
#include "TZPField.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include "TZsFecha.h"
#include "TfrmFormaMaestro.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

TEST(MessagesWithoutAService, NoControlInstallsOne)
{
    ASSERT_FALSE(MessageServiceInstalled());
    QWidget parent;
    new TDBEdit(&parent);
    new TDBRadioGroup(&parent);
    new TZentraDBgrid(&parent);
    new TZNavegador(&parent);
    new TZPField(&parent);
    new TZSDBQbe(&parent);
    new TZsCmbCodigo(&parent);
    new TZNotas(&parent);
    new TZsFecha(&parent);
    new TZInfoAyuda(&parent);
    TfrmFormaMaestro form;
    EXPECT_FALSE(MessageServiceInstalled());
}

TEST(MessagesWithoutAService, ARefusalGoesToStderr)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> click;
        const char* says;
    };
    const Case cases[] = {
        {"notes without a record", [](QWidget* w) { QTest::mouseClick(new TZNotas(w), Qt::LeftButton); },
         "No hay un registro al cual asociar notas."},
        {"query by example without a dataset", [](QWidget* w) { QTest::mouseClick(new TZSDBQbe(w, QStringLiteral("DBQbe1")), Qt::LeftButton); },
         "DBQbe1: no tiene conjunto de datos asignado."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        parent.show();
        testing::internal::CaptureStderr();
        c.click(&parent);
        const QString said = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
    }
    EXPECT_FALSE(MessageServiceInstalled());
}

}  // namespace

int main(int argc, char** argv)
{
    // Listing the tests happens without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
