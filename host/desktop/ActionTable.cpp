/*
 * Turns each table row into a QAction owned by owner, settling its look and state before its
 * callback is connected.
 */
#include "desktop/ActionTable.h"

#include <QAction>
#include <QActionGroup>

namespace orvex::desktop {

std::vector<QAction*> makeActions(QObject* owner, const std::vector<ActionRow>& rows) {
    std::vector<QAction*> made;
    made.reserve(rows.size());
    for (const ActionRow& row : rows) {
        auto* a = new QAction(row.icon, row.text, owner);
        a->setObjectName(row.name);
        if (!row.keys.isEmpty()) {
            a->setShortcuts(row.keys);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(row.tip, row.keys.first().toString(QKeySequence::NativeText)));
        } else {
            a->setToolTip(row.tip);
        }
        a->setStatusTip(row.tip);
        // Checkable has to come first, because setChecked does nothing on an action that is not
        // checkable.
        if (row.group != nullptr || row.toggle) a->setCheckable(true);
        if (row.group != nullptr) row.group->addAction(a);
        a->setChecked(row.checked);
        // Connected after setChecked, so a switch that starts checked does not run its callback
        // while being made. toggled also fires when code changes the state; triggered does not.
        if (row.run) {
            const std::function<void(bool)> run = row.run;
            if (row.toggle) {
                QObject::connect(a, &QAction::toggled, owner, run);
            } else {
                QObject::connect(a, &QAction::triggered, owner, run);
            }
        }
        made.push_back(a);
    }
    return made;
}

}  // namespace orvex::desktop
