#pragma once

#include <QPoint>

#include <functional>

class QWidget;

// The context menu of the graph meter and the meter: "C&lear Graph", "&Reset Defaults", a
// separator and "Properties...", every item always enabled.
inline constexpr unsigned ID_GRAPH_RESET_DEFAULTS = 32791;
inline constexpr unsigned ID_GRAPH_CLEAR = 32794;
inline constexpr unsigned ID_GRAPH_PROPERTIES = 32795;

// Shows the menu at `globalPosition`, owned by `owner`, and runs the chosen command.
void TrackGraphMenu(QWidget* owner, const QPoint& globalPosition,
                    const std::function<void(unsigned id)>& run);
