#include "Icon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <filesystem>

#include "Hair.h"
#include "Paint.h"

namespace gen {

namespace {

namespace fs = std::filesystem;

// Everything is drawn on a 512-unit square and scaled to the size asked for, so every
// size shows the same picture.
constexpr double kUnit = 512;

void drawIcon(cairo_t* cr, int size) {
    cairo_scale(cr, size / kUnit, size / kUnit);
    // The tile leaves a margin, as desktop icon guidelines ask, so icons line up in a grid.
    constexpr double margin = 24;
    glossyPanel(cr, margin, margin, kUnit - 2 * margin, kUnit - 2 * margin, 96, ink::pink, 14);
    sparkle(cr, 118, 122, 34, ink::white);
    sparkle(cr, 400, 150, 24, ink::yellow);
    // The second design's finished hair reads well even at 48 pixels. The cape is cut
    // off at the tile's edge, inside its outline.
    cairo_save(cr);
    roundRectPath(cr, margin + 14, margin + 14, kUnit - 2 * margin - 31, kUnit - 2 * margin - 33, 84);
    cairo_clip(cr);
    drawPortrait(cr, 1, margin + 10, margin + 34, kUnit - 2 * margin - 20, kUnit - 2 * margin + 40);
    cairo_restore(cr);
    roundRectPath(cr, margin + 7, margin + 7, kUnit - 2 * margin - 17, kUnit - 2 * margin - 19, 96);
    cairo_set_line_width(cr, 14);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
}

bool finish(cairo_t* cr, cairo_surface_t* surface, const std::string& pngPath, std::string& error) {
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && !pngPath.empty()) {
        cairo_surface_flush(surface);
        status = cairo_surface_write_to_png(surface, pngPath.c_str());
    }
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cairo: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace

bool writeAppIcons(const std::string& dir, const std::string& name, std::string& error) {
    std::error_code ec;
    for (const int size : kIconSizes) {
        const fs::path folder = fs::path(dir) / (std::to_string(size) + "x" + std::to_string(size));
        fs::create_directories(folder, ec);
        const std::string path = (folder / (name + ".png")).string();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        drawIcon(cr, size);
        if (!finish(cr, surface, path, error)) {
            error = path + ": " + error;
            return false;
        }
    }
    const fs::path folder = fs::path(dir) / "scalable";
    fs::create_directories(folder, ec);
    const std::string path = (folder / (name + ".svg")).string();
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), kIconSvgSize, kIconSvgSize);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, kIconSvgSize);
    if (!finish(cr, surface, "", error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace gen
