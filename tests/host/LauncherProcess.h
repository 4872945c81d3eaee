#pragma once
// The launcher run as a program, as a script runs it: its exit code and what it printed.
// ZENTRA_PATH is the launcher's path, given by the test's target.
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct Resultado {
    int codigo = -1;
    QString salida, errores;
};

// env: variables set for the run; a null value removes the variable.
inline Resultado Ejecutar(const QStringList& args, const QList<QPair<QString, QString>>& env)
{
    QProcess proceso;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) {
        if (value.isNull())
            entorno.remove(name);
        else
            entorno.insert(name, value);
    }
    proceso.setProcessEnvironment(entorno);
    proceso.start(QString::fromUtf8(ZENTRA_PATH), args);
    EXPECT_TRUE(proceso.waitForFinished(-1));
    return {proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1,
            QString::fromUtf8(proceso.readAllStandardOutput()), QString::fromUtf8(proceso.readAllStandardError())};
}
