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
#include "TestHelpers.h"
#include "TfrmFormaMaestro.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

TEST(MessagesWithoutAService, NoControlInstallsOne)
{
    // The service is state of the whole process, so one left behind by an earlier test would make
    // the final check prove nothing about the controls; the assertion ends the test at once in
    // that case.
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
    // Checked while the parent, its children and the form are still alive, so that a service which
    // one of them installed and took away again in its destructor would still be noticed.
    EXPECT_FALSE(MessageServiceInstalled());
}

struct RefusalCase {
    const char* what;
    std::function<void(QWidget*)> click;
    const char* says;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

// Each control is built inside its lambda, when the test calls it: the table itself is filled
// before main has made the QApplication that widgets need.
const RefusalCase kRefusals[] = {
    {"notes without a record", [](QWidget* w) { QTest::mouseClick(new TZNotas(w), Qt::LeftButton); },
     "No hay un registro al cual asociar notas."},
    {"query by example without a dataset",
     [](QWidget* w) { QTest::mouseClick(new TZSDBQbe(w, QStringLiteral("DBQbe1")), Qt::LeftButton); },
     "DBQbe1: no tiene conjunto de datos asignado."},
};

class RefusalWithoutAService : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalWithoutAService, GoesToStderr)
{
    const RefusalCase& c = GetParam();
    QWidget parent;
    parent.show();
    testing::internal::CaptureStderr();
    c.click(&parent);
    // Ends the capture and gives stderr back before the checks run. Only part of the text has to
    // match, so other output on the stream does not matter.
    const QString said = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
    EXPECT_FALSE(MessageServiceInstalled());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalWithoutAService, testing::ValuesIn(kRefusals),
                         zentra::test::CaseParamName<RefusalCase>);

}  // namespace

int main(int argc, char** argv)
{
    // Listing the tests happens without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Reads the platform variable, so it comes after the line that sets it, and it has to outlive
    // the tests, which create widgets.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
