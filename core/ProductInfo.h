#pragma once

// The product's names and version as the banners, the window title and the About box show them.
inline constexpr const char* kProductName = "Vantora";
inline constexpr const char* kProductVersion = "3.12.1";
inline constexpr const char* kProductEdition = "Professional Edition w/QoS";
