// The window's actions as rows of a table: what each is called, shows and does. One function
// makes them all alike (tool tips with their shortcut, checkable in a group or as a switch).
#pragma once
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QObject;

namespace orvex::desktop {

struct ActionRow {
    QString name;  // the object name menus, tool bars and tests find it by
    QString text;  // the menu's text, with its & mnemonic
    QString tip;   // tool tip and status tip; the tool tip names the first shortcut
    QList<QKeySequence> keys = {};
    QIcon icon = {};
    QActionGroup* group = nullptr;  // one of exclusive choices: checkable, run when triggered
    bool toggle = false;            // a switch: checkable, run with its state whenever it changes
    bool checked = false;
    std::function<void(bool)> run = {};
};

// The actions, children of owner, in the order of the rows.
std::vector<QAction*> makeActions(QObject* owner, const std::vector<ActionRow>& rows);

}  // namespace orvex::desktop
