#include "SpanishUi.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zentra {

bool InstallSpanish()
{
    static bool installed = false;
    static bool translated = false;
    if (installed || !QCoreApplication::instance()) return translated;
    installed = true;
    const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
    QLocale::setDefault(colombia);
    // Owned by the application object: it lives as long as the texts it translates.
    auto* qt = new QTranslator(QCoreApplication::instance());
    translated = qt->load(colombia, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translated) QCoreApplication::installTranslator(qt);
    else delete qt;
    return translated;
}

}  // namespace zentra
