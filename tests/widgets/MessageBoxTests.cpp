// The product's message box: a failure the engine reported shows the Spanish message, and the
// engine's own words only behind "Mostrar detalles…", as the user opens them with a click.
#include "Error.h"
#include "MessageService.h"
#include "TMessageBoxService.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

// What the user saw of the box, and did with it, while it was open.
struct Seen {
    bool shown = false;
    QString text;
    QStringList captions;  // of every button, without the accelerators
    QString detailsBefore, detailsAfter;  // the details button's caption before and after a click
    bool detailsVisibleBefore = false, detailsVisibleAfter = false;
    QString details;
};

QPushButton* ButtonCalled(QMessageBox* box, const QString& caption)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().remove(u'&') == caption) return b;
    return nullptr;
}

// Shows `error` through the guard with the message boxes in force, and looks at the box it opens.
Seen ShowAndLook(const Error& error)
{
    TMessageBoxService boxes;
    IMessageService* previous = SetMessageService(&boxes);
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.shown = true;
        seen.text = box->text();
        for (QPushButton* b : box->findChildren<QPushButton*>()) seen.captions << b->text().remove(u'&');
        if (QPushButton* details = ButtonCalled(box, QStringLiteral("Mostrar detalles…"))) {
            auto* edit = box->findChild<QTextEdit*>();
            seen.detailsBefore = details->text();
            seen.detailsVisibleBefore = edit && edit->isVisible();
            QTest::mouseClick(details, Qt::LeftButton);
            seen.detailsAfter = details->text();
            seen.detailsVisibleAfter = edit && edit->isVisible();
            if (edit) seen.details = edit->toPlainText();
        }
        QTest::mouseClick(ButtonCalled(box, QStringLiteral("Aceptar")), Qt::LeftButton);
    });
    Guard([&] { throw error; });
    SetMessageService(previous);
    return seen;
}

TEST(MessageBox, TheEnginesWordsAreOnlyBehindMostrarDetalles)
{
    const Seen seen =
        ShowAndLook(Error(QStringLiteral("No queda espacio en el disco de la base de datos; no se guardó el cambio."),
                          ErrorCode::Server, QStringLiteral("database or disk is full")));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, QStringLiteral("No queda espacio en el disco de la base de datos; no se guardó el cambio."));
    EXPECT_TRUE(seen.captions.contains(QStringLiteral("Mostrar detalles…"))) << seen.captions.join(u'|').toStdString();
    EXPECT_TRUE(seen.captions.contains(QStringLiteral("Aceptar")));
    EXPECT_FALSE(seen.detailsVisibleBefore) << "the details were open before the user asked";
    EXPECT_TRUE(seen.detailsVisibleAfter);
    EXPECT_EQ(seen.detailsAfter, QStringLiteral("Ocultar detalles…"));
    EXPECT_EQ(seen.details, QStringLiteral("database or disk is full"));
}

TEST(MessageBox, AMessageWithoutDetailsHasNoDetailsButton)
{
    const Seen seen = ShowAndLook(Error(QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado...")));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado..."));
    EXPECT_EQ(seen.captions, QStringList{QStringLiteral("Aceptar")});
}

}  // namespace
