#pragma once

#include <QIcon>

#include <vector>

// The view's two small-icon lists, 16 x 16. Status icons by index: 0 connected or registered,
// 1 no answer, warning or not available, 2 error, 3 connecting or registering, 4 completed or
// unregistered, 5 busy or redirecting. Endpoint icons: 0 receiving, 1 calling, 2 inactive.
std::vector<QIcon> MakeStatusIcons();
std::vector<QIcon> MakeEndpointIcons();
