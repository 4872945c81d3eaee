/*
 * Builds a prompt with one line editor per field inside a scrolling form and hands back what was
 * typed as a map. The constructor fills m_editors in the order of the fields, and the clear
 * button, Editor and Criterios all work from that list. The editors belong to the dialog's
 * widgets, so the pointers are good only while the dialog exists.
 */
#include "TZQbeDialog.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace zentra {

TZQbeDialog::TZQbeDialog(QWidget* parent, const QList<QPair<QString, QString>>& fields,
                         const QMap<QString, QString>& initial, const QString& help)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ZQbeDialog"));
    setWindowTitle(QStringLiteral("Query By Example"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(help, this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* form = new QFormLayout(inner);
    for (const auto& [name, label] : fields) {
        auto* edit = new QLineEdit(inner);
        edit->setObjectName(QStringLiteral("edt") + name);
        // A field without an initial criterion gets an empty line.
        edit->setText(initial.value(name));
        form->addRow(label, edit);
        m_editors << qMakePair(name, edit);
    }
    scroll->setWidget(inner);
    layout->addWidget(scroll);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    // The reset role triggers neither accepted nor rejected, so clearing the lines leaves the
    // prompt open.
    QPushButton* clear = buttons->addButton(QStringLiteral("&Limpiar"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, [this] {
        for (const auto& e : m_editors) e.second->clear();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // As tall as its lines (a long list scrolls), and the clerk types into the first at once.
    adjustSize();
    // At least 420 wide and at most 480 high: a natural size of 300 x 700 becomes 420 x 480, while
    // 500 x 200 stays.
    resize(std::max(420, width()), std::min(480, height()));
    if (!m_editors.isEmpty()) m_editors.first().second->setFocus(Qt::OtherFocusReason);
}

QLineEdit* TZQbeDialog::Editor(const QString& fieldName) const
{
    // Names match without regard to case; an unknown name gives null, which callers must test.
    for (const auto& e : m_editors)
        if (e.first.compare(fieldName, Qt::CaseInsensitive) == 0) return e.second;
    return nullptr;
}

QMap<QString, QString> TZQbeDialog::Criterios() const
{
    QMap<QString, QString> out;
    // Blanks around a criterion are dropped, and a line holding only blanks counts as empty. The
    // map orders the result by field name, not by the order on screen.
    for (const auto& e : m_editors)
        if (!e.second->text().trimmed().isEmpty()) out.insert(e.first, e.second->text().trimmed());
    return out;
}

}  // namespace zentra
