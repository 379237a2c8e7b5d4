#pragma once

#include <QList>
#include <QString>

class QAction;

namespace tarn {

// Where an action of the main window belongs: its category (the dynamic property "category",
// as the availability rules read it) and, for a directory action, the directory type its
// window opens (property "tag"). Document actions of the rules get their tag from
// SetDocActionTag; the others of their category keep tag 0.
struct TActionPlace
{
    QString Category; // "catDocRelated", "catSystem", "catDirectory", ...
    int Tag = 0;
};

// The place of the action of that object name; an empty category for a name not listed.
TActionPlace ActionPlace(const QString &actionName);
// Sets category and (when not 0) tag of every listed action that has no category yet.
void SetActionPlaces(const QList<QAction *> &actions);

} // namespace tarn
