// The application icon for menus and software centres: the character with a finished
// design on a glossy tile, drawn with the same vector calls as the game's pictures.
#pragma once

#include <array>
#include <string>

namespace gen {

// The square sizes, in pixels, that desktops look the icon up in (hicolor theme folders).
inline constexpr std::array<int, 5> kIconSizes = {48, 64, 128, 256, 512};
// The size the scalable SVG is drawn at; desktops scale it freely.
inline constexpr int kIconSvgSize = 256;

// Writes NAME.png for each size into DIR/SIZExSIZE/ and NAME.svg into DIR/scalable/.
// False and a message when a file cannot be written.
[[nodiscard]] bool writeAppIcons(const std::string& dir, const std::string& name, std::string& error);

}  // namespace gen
