#pragma once
// Help keys on labels. AsignarEventosMouseDown stores a key array on each label (replacing the
// keys it had) and makes a mouse press on the label show them; CrearLlavesInformacion adds an
// information key for a field to a label, shown with the keys. The keys live on the label itself
// (property "LlavesAyuda"), so a label keeps them while it exists.
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>

class QLabel;

namespace zentra {

class TZInfoAyuda : public QObject {
    Q_OBJECT
public:
    explicit TZInfoAyuda(QObject* owner = nullptr, const QString& name = QString());

    // labels[0..lastIndex]; keys: a list of texts (an invalid or empty variant: no keys).
    void AsignarEventosMouseDown(const QList<QLabel*>& labels, int lastIndex, const QVariant& keys);
    void CrearLlavesInformacion(const QString& key, const QString& field, QLabel* label);

    static QStringList Llaves(const QLabel* label);
    // (key, field) pairs added with CrearLlavesInformacion, in order.
    static QList<QPair<QString, QString>> Informacion(const QLabel* label);
    // The text a mouse press on the label shows.
    static QString Texto(const QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QLabel* label);
};

}  // namespace zentra
