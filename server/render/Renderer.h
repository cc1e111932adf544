// Composes the frame that a screen shows: its widgets drawn on the display's
// cells, glyphs given custom characters or their substitutes, the heartbeat
// and the cursor. Everything that moves is placed by the frame counter, so
// a frame depends only on the screen, the state and the custom characters
// that the frames before it left defined.
#pragma once

#include <string>

#include "render/Canvas.h"
#include "render/GlyphSlots.h"
#include "model/Model.h"
#include "render/Picture.h"

namespace lumora::server {

class Renderer {
public:
    // For a display of width x height cells.
    Renderer(int width, int height, DisplayTraits traits);

    // The screen at frame state.frame. The picture stays valid until the next call.
    const Picture& Draw(const Screen& screen, const ShownState& state);
    // Whether the screen's picture may change from one frame to the next by
    // itself: a heartbeat, a cursor, a scroller, a frame or a title that moves.
    bool Moves(const Screen& screen, const ShownState& state) const;

private:
    void DrawWidgets(const Screen& screen, const std::string& frame, const Region& region, int depth);
    void DrawWidget(const Screen& screen, const Widget& widget, const Region& region, int depth);
    void DrawTitle(const Widget& widget, const Region& region);
    void DrawHBar(const Region& region, int64_t x, int64_t y, int64_t pixels);
    void DrawVBar(const Widget& widget, const Region& region);
    void DrawPBar(const Widget& widget, const Region& region);
    void DrawScroller(const Widget& widget, const Region& region);
    void DrawFrame(const Screen& screen, const Widget& widget, const Region& region, int depth);
    void DrawNum(const Widget& widget, const Region& region);
    void DrawHeartbeat(const Region& screenArea);
    void DrawCursor(const Screen& screen, const Region& screenArea);
    void Finish();

    int width_;
    int height_;
    int64_t frame_ = 0;
    Canvas canvas_;
    GlyphSlots slots_;
    Picture picture_;
};

}  // namespace lumora::server
