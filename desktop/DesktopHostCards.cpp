// The desktop host's cards drawn into the frame: each card a picture of its
// text made with cairo, cached by its content, composited over the game.

#include <cairo.h>

#include <algorithm>

#include "DesktopHost.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"

namespace desktop {

using engine::Color4B;

namespace {

// --- constants ----------------------------------------------------------------------

/// Text size on the cards, in points.
constexpr double kTitleSize = 30.0;
constexpr double kLineSize = 24.0;
/// Space kept free on each side of a card's text, in points.
constexpr double kTextMargin = 10.0;
/// Card pictures kept between frames.
constexpr std::size_t kMaxLabels = 32;
constexpr Color4B kBorder{40, 40, 60, 255};

// --- internal functions -------------------------------------------------------------

void setSource(cairo_t* cr, Color4B c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

}  // namespace

// --- public functions ---------------------------------------------------------------

engine::Texture2D* DesktopHost::label(const std::string& key, const std::vector<std::string>& lines, engine::Size size,
                                      Color4B background, Color4B ink) {
    if (auto it = m_labels.find(key); it != m_labels.end()) return it->second;
    if (m_labels.size() >= kMaxLabels) {
        // Message texts come from the game and the host; keep the cache small.
        for (auto& [k, texture] : m_labels)
            if (texture) texture->release();
        m_labels.clear();
    }
    const int w = std::max(1, int(size.width)), h = std::max(1, int(size.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    setSource(cr, background);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    setSource(cr, kBorder);
    cairo_set_line_width(cr, 3);
    cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
    cairo_stroke(cr);
    setSource(cr, ink);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Lines centred, the first one larger (the card's title).
    double total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) total += (i == 0 ? kTitleSize : kLineSize) * 1.4;
    double y = (h - total) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double fontSize = i == 0 ? kTitleSize : kLineSize;
        cairo_set_font_size(cr, fontSize);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, lines[i].c_str(), &ext);
        // A text wider than the card is set smaller rather than cut off.
        const double room = w - 2 * kTextMargin;
        if (ext.x_advance > room && ext.x_advance > 0) {
            fontSize *= room / ext.x_advance;
            cairo_set_font_size(cr, fontSize);
            cairo_text_extents(cr, lines[i].c_str(), &ext);
        }
        y += fontSize * 1.4;
        cairo_move_to(cr, (w - ext.x_advance) / 2, y - fontSize * 0.4);
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is premultiplied 0xAARRGGBB, the compositor's layout.
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < h; ++row)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(data + std::size_t(row) * std::size_t(stride)), w,
                    pixels.begin() + std::ptrdiff_t(row) * w);
    cairo_surface_destroy(surface);
    engine::Texture2D* texture = engine::Texture2D::createWithPixels(pixels, w, h);
    if (texture) texture->retain();
    // A label that cannot be made is remembered as none, so it is not retried every frame.
    m_labels.emplace(key, texture);
    return texture;
}

void DesktopHost::drawCard(engine::Renderer& renderer, const engine::AffineTransform& designToFrame, engine::Rect box,
                           const std::vector<std::string>& lines, Color4B background, Color4B ink) {
    std::string key = std::to_string(int(box.size.width)) + "x" + std::to_string(int(box.size.height));
    for (const auto& l : lines) key += "|" + l;
    const engine::AffineTransform place =
        designToFrame.after(engine::AffineTransform::translation(box.origin.x, box.origin.y));
    if (engine::Texture2D* texture = label(key, lines, box.size, background, ink)) {
        engine::QuadCommand quad;
        quad.texture = texture;
        quad.source = engine::Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh()));
        quad.size = box.size;
        quad.toTarget = place;
        renderer.drawQuad(quad);
    } else {
        renderer.fillRect(box.size, place, background);
    }
}

void DesktopHost::draw(engine::Renderer& renderer, const engine::AffineTransform& designToFrame) {
    for (const CardView& card : cardsShown())
        drawCard(renderer, designToFrame, card.box, card.lines, card.background, card.ink);
}

}  // namespace desktop
