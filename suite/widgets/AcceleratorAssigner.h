#pragma once
// Keyboard mnemonics without clashes, the way KDE's accelerator manager gives them: every marked
// caption of a window ("&Contrato": Alt+C) answers a letter no other caption of that window answers.
//
// The captions of a window are those that answer an Alt+letter in it: menu titles of its menu bars,
// tabs, push and tool buttons, labels with a buddy, group boxes, radio buttons and check boxes
// (widgets of other windows, dialogs among them, are theirs). The items of each menu are a window
// of their own. Captions without a mark are left as they are.
//
// A mark whose letter no other caption of the window has stays where it is. A letter marked by
// several captions stays with one of them, chosen by kind and then by place (menu titles, tabs,
// buttons, labels, group boxes, radio buttons and check boxes; the earlier child before the later
// one); each of the others moves its mark to another letter of its own caption that no caption has
// yet (the first letters of its words first, then the rest, A to Z and 0 to 9 only), or loses its
// mark when none is left. The caption's text never changes, only where its mark is.
//
// Run it once the window's captions are in place, and again when captions are added or changed:
// each caption's text as its code set it is remembered, so running again gives the same marks,
// and a caption set anew counts as set anew.
#include <QChar>
#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace zentra {

struct Accelerator {
    QObject* owner = nullptr;  // the widget, or the QAction of a menu title or item; the QTabBar of a tab
    int tab = -1;              // the tab's index, for a tab
    QString caption;           // as shown now, with its mark
    QChar letter;              // upper case; null when the caption has no mark
};

// Assigns the marks of `window` and of each of its menus; returns the window's captions, marked
// or not, as they are afterwards (the menus' items not included). `window` may also be a form that
// a host embeds: its captions are then those of the form within the host's window.
QList<Accelerator> AssignAccelerators(QWidget* window);

// The letter a caption's mark gives ('&' before it; "&&" is a literal '&'), upper case; null when
// it has none.
QChar MnemonicLetter(const QString& caption);

}  // namespace zentra
