#pragma once

#include <vector>

class QWidget;

namespace tarn {

// One control of a container with its bounds in the container's coordinates (Right and Bottom
// just past the control, as left + width and top + height).
struct TControlInfo
{
    QWidget *Control = nullptr; // not owned
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
using TControlsInfo = std::vector<TControlInfo>;

// The reading-order comparison of the tab order, on coordinates rounded toward zero to a
// multiple of 5 pixels: negative when a comes first, positive when b does, 0 when neither.
// A control wholly above another (top and bottom both smaller) comes first; controls whose
// heights overlap, or one nested in the other's height, go left to right by the same rule on
// left and right. This is no strict weak order (equality is not transitive).
int CompareTabPositions(const TControlInfo &a, const TControlInfo &b);

// Sorts items by CompareTabPositions with a stable insertion sort, which stays well defined for
// a comparison that is no strict weak order; items with no preference keep their order.
void SortTabPositions(TControlsInfo &items);

// Recomputes the tab order of every widget inside form from the widgets' positions: the
// children of each container in reading order, a container's own children right after it.
// A widget its layout never placed (never shown yet, as in a folded panel) has no position:
// it follows the widget before it in the layout, so it is in its place once unfolded.
// Widgets that hand their focus to a proxy are left to it. GUI thread.
void AdjustTabOrder(QWidget *form);

} // namespace tarn
