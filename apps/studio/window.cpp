#include "window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "color/plot.h"
#include "color/spots.h"
#include "light/settings.h"
#include "material/material.h"
#include "studio/curve_axes.h"
#include "studio/export.h"

namespace studio_app {

namespace {

using studio::Vec2;

constexpr double kDegreesPerPixel = 0.5;
constexpr int kClickSlop = 3;  // pixels a click may move and stay a click

ImU32 Colour(studio::Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

std::string Format(const char* fmt, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, v);
  return buffer;
}

// A figure as a cutter reads it: a count whole, anything else to four places.
std::string FigureText(double v) {
  const bool whole = std::fabs(v - std::round(v)) < 1e-9 * std::max(1.0, std::fabs(v)) && std::fabs(v) < 1e9;
  return whole ? Format("%.0f", v) : Format("%.4f", v);
}

// Where the picture plane lands in a rectangle of the window.
struct Mapping {
  float cx, cy, scale;
  ImVec2 To(Vec2 p) const {
    return {cx + static_cast<float>(p.x) * scale, cy - static_cast<float>(p.y) * scale};
  }
  Vec2 From(float x, float y) const { return {(x - cx) / scale, -(y - cy) / scale}; }
};

Mapping MapRect(float x, float y, float w, float h, double radius, double zoom) {
  const float half = std::min(w, h) / 2.0f;
  return {x + w / 2.0f, y + h / 2.0f, half / static_cast<float>(radius * 1.05) * static_cast<float>(zoom)};
}

// The patches come as a picture drawn off the window's thread; the outlines,
// the blink and the hover are drawn over it here.
void DrawPicture(ImDrawList* dl, SDL_Texture* patches, ImVec2 a, ImVec2 b, const studio::Picture& picture,
                 const Mapping& m, int hovered, int blink, float line, bool outline) {
  if (patches && !picture.fills.empty()) dl->AddImage(static_cast<ImTextureID>(patches), a, b);
  std::vector<ImVec2> pts;
  for (const studio::Outline& o : picture.outlines) {
    pts.clear();
    for (const Vec2& p : o.points) pts.push_back(m.To(p));
    if (o.facet == blink && pts.size() >= 3) {
      dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), IM_COL32(255, 210, 60, 255));
    }
    const bool hot = o.facet == hovered;
    if (!outline && !hot) continue;
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()),
                    hot ? IM_COL32(90, 200, 255, 255) : IM_COL32(225, 225, 225, 255),
                    ImDrawFlags_Closed, hot ? 2.5f * line : line);
  }
}

}  // namespace

bool SameRequest(const FrameRequest& a, const FrameRequest& b) {
  return a.design == b.design && a.pinned == b.pinned && a.pose == b.pose && a.shading == b.shading &&
         a.width == b.width && a.height == b.height;
}

FrameResult MakeFrame(const FrameRequest& r) {
  FrameCaches fresh;
  return MakeFrame(r, fresh);
}

FrameResult MakeFrame(const FrameRequest& r, FrameCaches& caches) {
  const auto t0 = std::chrono::steady_clock::now();
  FrameResult out;
  out.frame = caches.design.Get(r.design, r.pose, r.shading);
  if (r.pinned) out.pinned = caches.pinned.Get(r.pinned, r.pose, r.shading);
  const auto t1 = std::chrono::steady_clock::now();
  out.width = r.width;
  out.height = r.height;
  studio::RasterFills(out.frame.picture, r.pose.zoom, r.width, r.height, out.pixels);
  if (out.pinned) studio::RasterFills(out.pinned->picture, r.pose.zoom, r.width, r.height, out.pinnedPixels);
  out.traceMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  out.rasterMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
  return out;
}

StudioWindow::StudioWindow(studio::Studio& studio, SDL_Renderer* renderer, std::string exportFolder,
                           std::string layoutFile)
    : studio_(studio),
      renderer_(renderer),
      exportFolder_(std::move(exportFolder)),
      layoutFile_(std::move(layoutFile)),
      frames_([caches = std::make_shared<FrameCaches>()](const FrameRequest& r) { return MakeFrame(r, *caches); }),
      curveWorker_([](const CurveRequest& r) {
        studio::CurveRange range = r.range;
        studio::Shading shading = r.shading;
        if (r.coarse) {
          range.step = std::max(range.step, (range.end - range.start) / 10.0);
          shading.preview = true;
        }
        CurveResult out{studio::ComputeTiltCurves(*r.design, r.turn, range, shading), std::nullopt, r.coarse};
        if (r.pinned) out.pinned = studio::ComputeTiltCurves(*r.pinned, r.turn, range, shading);
        return out;
      }) {
  std::snprintf(folderText_, sizeof folderText_, "%s", studio_.folder().c_str());
}

StudioWindow::~StudioWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (pinnedTexture_) SDL_DestroyTexture(pinnedTexture_);
}

double StudioWindow::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string StudioWindow::Title() const {
  std::string t = "Facetlight Studio";
  if (const studio::LoadedDesign* d = studio_.design()) {
    t += " - " + d->fileName + " - tilt " + Format("%.1f", studio_.pose().tilt) + " index " +
         Format("%.1f", studio_.pose().turn);
  }
  return t;
}

void StudioWindow::FeedPointer() const {
  if (pointer_) {
    ImGui::GetIO().MousePos = {static_cast<float>(pointer_->first), static_cast<float>(pointer_->second)};
  }
}

void StudioWindow::SetTimes(double paint, double present, double whole) {
  times_.paint = paint;
  times_.present = present;
  times_.whole = whole;
}

bool StudioWindow::Waiting() const {
  return !shown_ || !SameRequest(shownRequest_, Request()) || curveVersionAsked_ != studio_.curveVersion() ||
         !curvesWhole_ || curveWorker_.Busy();
}

namespace {

}  // namespace

FrameRequest StudioWindow::Request() const {
  FrameRequest r{studio_.designShared(), studio_.pinnedShared(), studio_.pose(), studio_.shading()};
  // The picture is drawn at the screen's own pixels.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const ImGuiIO& io = ImGui::GetIO();
  const float ratio = io.DisplaySize.x > 0 && outW > 0 ? outW / io.DisplaySize.x : 1.0f;
  r.width = std::max(1, static_cast<int>(std::lround(picture_.w * ratio)));
  r.height = std::max(1, static_cast<int>(std::lround(picture_.h * ratio)));
  return r;
}

void StudioWindow::ShowNow(FrameResult result) {
  lastSubmitted_ = Request();
  shownRequest_ = *lastSubmitted_;
  times_.trace = result.traceMs;
  times_.raster = result.rasterMs;
  shown_ = std::move(result);
  uploaded_ = false;
}

// A new state of a light model is first traced as a preview, then whole;
// the curves likewise, first at a tenth of their tilts. Only the newest
// request waits, so a drag never queues whole traces behind it.
void StudioWindow::Submit() {
  if (!studio_.design()) return;
  const FrameRequest whole = Request();
  FrameRequest preview = whole;
  preview.shading.preview = true;
  const bool previewShown = shown_ && SameRequest(shownRequest_, preview);
  const bool wholeShown = shown_ && SameRequest(shownRequest_, whole);
  // Only a pose or a slider asks for a preview: a resize or a zoom keeps the
  // traced frame and only rasterises.
  const bool sameTrace = shown_ && shownRequest_.design == whole.design && shownRequest_.pinned == whole.pinned &&
                         shownRequest_.pose.tilt == whole.pose.tilt && shownRequest_.pose.turn == whole.pose.turn &&
                         shownRequest_.shading == whole.shading;
  const FrameRequest& r =
      wholeShown || previewShown || sameTrace || !studio::Previews(whole.shading.model) ? whole : preview;
  if (!asked_ || !SameRequest(*asked_, whole)) {
    asked_ = whole;
    askedAt_ = std::chrono::steady_clock::now();
    firstSeen_ = false;
  }
  if (!lastSubmitted_ || !SameRequest(*lastSubmitted_, r)) {
    lastSubmitted_ = r;
    frames_.Submit(r);
  }
  if (curveVersionAsked_ != studio_.curveVersion()) {
    curveVersionAsked_ = studio_.curveVersion();
    curvesWhole_ = false;
    curveWorker_.Submit({studio_.designShared(), studio_.pinnedShared(), studio_.pose().turn,
                         studio_.curveRange(), studio_.shading(), true, curveVersionAsked_});
  }
}

void StudioWindow::Collect() {
  if (auto done = hold_ ? std::nullopt : frames_.Take()) {
    // From a change of the state to its first picture, and to its whole one.
    if (asked_ && done->first.design == asked_->design && done->first.pose == asked_->pose) {
      FrameRequest plain = done->first;
      plain.shading.preview = false;
      if (SameRequest(plain, *asked_)) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - askedAt_).count();
        if (!firstSeen_) times_.toFirst = ms;
        firstSeen_ = true;
        if (!done->first.shading.preview) times_.toWhole = ms;
      }
    }
    shownRequest_ = done->first;
    times_.trace = done->second.traceMs;
    times_.raster = done->second.rasterMs;
    shown_ = std::move(done->second);
    uploaded_ = false;
  }
  if (auto done = curveWorker_.Take()) {
    curves_ = std::move(done->second);
    if (done->first.version == curveVersionAsked_) {
      if (done->first.coarse) {
        CurveRequest next = done->first;
        next.coarse = false;
        curveWorker_.Submit(std::move(next));
      } else {
        curvesWhole_ = true;
      }
    }
  }
}

// Puts the newest frame's pixels into the window's textures.
void StudioWindow::Upload() {
  if (uploaded_ || !shown_) return;
  uploaded_ = true;
  auto put = [&](SDL_Texture*& t, const std::vector<std::uint32_t>& pixels) {
    int w = 0, h = 0;
    if (t && (SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0 || w != shown_->width || h != shown_->height)) {
      SDL_DestroyTexture(t);
      t = nullptr;
    }
    if (!t) {
      t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, shown_->width,
                            shown_->height);
    }
    if (t && pixels.size() == static_cast<std::size_t>(shown_->width) * static_cast<std::size_t>(shown_->height)) {
      SDL_UpdateTexture(t, nullptr, pixels.data(), shown_->width * 4);
    }
  };
  put(texture_, shown_->pixels);
  if (shown_->pinned) put(pinnedTexture_, shown_->pinnedPixels);
}

void StudioWindow::Event(const SDL_Event& e) {
  const ImGuiIO& io = ImGui::GetIO();
  auto inView = [&](int x, int y) {
    return !io.WantCaptureMouse && x >= viewX_ && y >= viewY_ && x < viewX_ + viewW_ &&
           y < viewY_ + viewH_;
  };
  const studio::LoadedDesign* d = studio_.design();
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.reset();
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        studio_.Open(e.drop.file);
        SDL_free(e.drop.file);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && inView(e.button.x, e.button.y)) {
        if (e.button.clicks >= 2) {
          studio_.FaceUp();
          dragging_ = false;
        } else {
          dragging_ = true;
          dragMoved_ = false;
          pressX_ = e.button.x;
          pressY_ = e.button.y;
        }
      }
      break;
    case SDL_MOUSEMOTION:
      pointer_.emplace(e.motion.x, e.motion.y);
      if (dragging_) {
        if (!dragMoved_ &&
            (std::abs(e.motion.x - pressX_) > kClickSlop || std::abs(e.motion.y - pressY_) > kClickSlop)) {
          // The pixels moved within the click's slop count too: 20 pixels
          // are 10 degrees however they came.
          dragMoved_ = true;
          studio_.Drag((e.motion.y - pressY_) * kDegreesPerPixel, (e.motion.x - pressX_) * kDegreesPerPixel);
        } else if (dragMoved_) {
          studio_.Drag(e.motion.yrel * kDegreesPerPixel, e.motion.xrel * kDegreesPerPixel);
        }
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && dragging_) {
        dragging_ = false;
        if (!dragMoved_ && d && shown_) {
          const Mapping m = MapRect(picture_.x, picture_.y, picture_.w, picture_.h, d->radius, studio_.pose().zoom);
          studio_.Click(m.From(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), Now());
        }
      }
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      if (inView(x, y)) studio_.Zoom(e.wheel.y);
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
      if (ctrl && k == SDLK_q) quit_ = true;
      if (ctrl && k == SDLK_e) studio_.Export(exportFolder_);
      if (ctrl && k == SDLK_p) studio_.pinned() ? studio_.Unpin() : studio_.Pin();
      if (ctrl && k == SDLK_s && d) {
        studio_.SaveAsc((std::filesystem::path(exportFolder_) /
                         (std::filesystem::path(d->fileName).stem().string() + "-tuned.asc"))
                            .string());
      }
      if (k == SDLK_F1) help_ = !help_;
      if (k == SDLK_ESCAPE) help_ = false;
      if (io.WantTextInput || ctrl) break;
      if (k == SDLK_F2) showTimes_ = !showTimes_;
      if (k == SDLK_UP) studio_.StepTilt(-1);
      if (k == SDLK_DOWN) studio_.StepTilt(1);
      if (k == SDLK_LEFT) studio_.StepIndex(-1);
      if (k == SDLK_RIGHT) studio_.StepIndex(1);
      if (k == SDLK_HOME) studio_.FaceUp();
      break;
    }
    case SDL_TEXTINPUT:
      if (!io.WantTextInput && e.text.text[0] == '?' && e.text.text[1] == 0) help_ = !help_;
      break;
    default:
      break;
  }
}

void StudioWindow::Note(const std::string& name, float x, float y, float w, float h) {
  layout_ += "widget " + name + " " + std::to_string(static_cast<int>(std::lround(x))) + " " +
             std::to_string(static_cast<int>(std::lround(y))) + " " +
             std::to_string(static_cast<int>(std::lround(w))) + " " +
             std::to_string(static_cast<int>(std::lround(h))) + "\n";
}

void StudioWindow::WriteLayout() {
  if (layoutFile_.empty()) return;
  const studio::Pose& p = studio_.pose();
  layout_ += "state tilt " + Format("%.3f", p.tilt) + "\n";
  layout_ += "state turn " + Format("%.3f", p.turn) + "\n";
  layout_ += "state zoom " + Format("%.3f", p.zoom) + "\n";
  layout_ += "state blink " + std::to_string(studio_.blinkFacet()) + "\n";
  layout_ += "state hovered " + std::to_string(studio_.hovered()) + "\n";
  layout_ += std::string("state settled ") + (Waiting() ? "0" : "1") + "\n";
  layout_ += "state to-first-ms " + Format("%.1f", times_.toFirst) + "\n";
  layout_ += "state to-whole-ms " + Format("%.1f", times_.toWhole) + "\n";
  layout_ += std::string("state preview ") + (shown_ && shownRequest_.shading.preview ? "1" : "0") + "\n";
  layout_ += std::string("state text-input ") + (ImGui::GetIO().WantTextInput ? "1" : "0") + "\n";
  if (const studio::LoadedDesign* d = studio_.design()) layout_ += "state design " + d->fileName + "\n";
  layout_ += "state message " + studio_.message() + "\n";
  if (shown_) {
    for (const studio::Figure& f : shown_->frame.figures) {
      layout_ += "figure " + f.key + " " + Format("%.9g", f.value) + "\n";
    }
  }
  if (layout_ != lastLayout_) {
    std::string error;
    studio::WriteTextFile(layoutFile_, layout_, error);
    lastLayout_ = layout_;
  }
  layout_.clear();
}

void StudioWindow::Build() {
  Collect();
  Submit();
  const ImGuiIO& io = ImGui::GetIO();
  const float em = ImGui::GetFontSize();
  const float W = io.DisplaySize.x, H = io.DisplaySize.y;
  // Narrow windows give the panels less, so the stone keeps room.
  const float left = std::min(20.0f * em, W * (W < 900 ? 0.24f : 0.28f));
  const float right = std::min(24.0f * em, W * (W < 900 ? 0.26f : 0.32f));
  const float status = 1.9f * em;
  const float curves = std::clamp(0.3f * H, std::min(10.0f * em, 0.3f * H), 18.0f * em);
  viewX_ = left;
  viewY_ = 0;
  viewW_ = std::max(1.0f, W - left - right);
  viewH_ = std::max(1.0f, H - status - curves);
  Note("view", viewX_, viewY_, viewW_, viewH_);

  PlaceStone();
  StonePanel();

  const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({left, H - status});
  if (ImGui::Begin("Designs", nullptr, fixed)) DesignPanel();
  ImGui::End();
  ImGui::SetNextWindowPos({W - right, 0});
  ImGui::SetNextWindowSize({right, H - status});
  if (ImGui::Begin("Light and figures", nullptr, fixed)) LightPanel();
  ImGui::End();
  ImGui::SetNextWindowPos({viewX_, viewY_ + viewH_});
  ImGui::SetNextWindowSize({viewW_, curves});
  if (ImGui::Begin("Tilt curves", nullptr, fixed | ImGuiWindowFlags_NoScrollbar)) CurvesPlot();
  ImGui::End();
  ImGui::SetNextWindowPos({0, H - status});
  ImGui::SetNextWindowSize({W, status});
  if (ImGui::Begin("##status", nullptr, fixed | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar)) {
    StatusBar();
  }
  ImGui::End();
  if (help_) HelpOverlay();
  WriteLayout();
}

// The stone's pictures keep clear of the title above them and of the legend:
// the legend goes to the left of the stones or below them, whichever leaves
// the stones larger, so no corner of a stone is ever under it.
void StudioWindow::PlaceStone() {
  const float em = ImGui::GetFontSize();
  const bool two = studio_.pinned() != nullptr;
  titleH_ = 1.6f * em;
  legendW_ = legendH_ = 0.0f;
  // A small view takes the legend in smaller type, down to 0.6 of the font.
  legendEm_ = std::clamp(std::min(viewW_, viewH_) / 22.0f, 0.6f * em, em);
  if (shown_ && !shown_->frame.picture.legend.empty()) {
    float wide = 0.0f;
    for (const studio::LegendEntry& e : shown_->frame.picture.legend) {
      wide = std::max(wide, ImGui::CalcTextSize(e.text.c_str()).x * legendEm_ / em);
    }
    legendW_ = 24 + legendEm_ + wide;
    legendH_ = 1.3f * legendEm_ * static_cast<float>(shown_->frame.picture.legend.size()) + 12;
  }
  const float ay = viewY_ + titleH_, ah = std::max(1.0f, viewH_ - titleH_);
  const float halves = two ? 2.0f : 1.0f;
  const float besideSide = std::min((viewW_ - legendW_) / halves, ah);
  const float belowSide = std::min(viewW_ / halves, ah - legendH_);
  legendBeside_ = legendW_ > 0 && besideSide > belowSide;
  if (legendBeside_) {
    picture_ = {viewX_ + legendW_, ay, std::max(1.0f, (viewW_ - legendW_) / halves), ah};
  } else {
    picture_ = {viewX_, ay, std::max(1.0f, viewW_ / halves), std::max(1.0f, ah - legendH_)};
  }
  Note("picture", picture_.x, picture_.y, picture_.w, picture_.h);
}

void StudioWindow::StonePanel() {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  dl->AddRectFilled({viewX_, viewY_}, {viewX_ + viewW_, viewY_ + viewH_}, IM_COL32(24, 24, 28, 255));
  const studio::LoadedDesign* d = studio_.design();
  if (!d || !shown_) return;
  const ImGuiIO& io = ImGui::GetIO();
  const float line = std::max(1.0f, ImGui::GetFontSize() / 14.0f);
  const bool two = shown_->pinned.has_value() && studio_.pinned();
  const Rect& r = picture_;
  // Drawn at the zoom the picture was made for, so the outlines always lie
  // on the patches under them; hover follows the pose the studio holds now.
  const double shownZoom = shownRequest_.pose.zoom;
  const Mapping m = MapRect(r.x, r.y, r.w, r.h, d->radius, shownZoom);
  const Mapping now = MapRect(r.x, r.y, r.w, r.h, d->radius, studio_.pose().zoom);
  const bool over = !io.WantCaptureMouse && io.MousePos.x >= r.x && io.MousePos.x < r.x + r.w &&
                    io.MousePos.y >= r.y && io.MousePos.y < r.y + r.h;
  studio_.Hover(over && !dragging_ ? std::optional<Vec2>(now.From(io.MousePos.x, io.MousePos.y))
                                   : std::nullopt);
  const int blink = studio_.BlinkLit(Now()) ? studio_.blinkFacet() : 0;
  Note("stone-disc", m.cx, m.cy, static_cast<float>(d->radius) * m.scale, 0);
  layout_ += "state shown-zoom " + Format("%.3f", shownZoom) + "\n";

  dl->PushClipRect({r.x, r.y}, {r.x + r.w, r.y + r.h}, true);
  Upload();
  DrawPicture(dl, texture_, {r.x, r.y}, {r.x + r.w, r.y + r.h}, shown_->frame.picture, m, studio_.hovered(), blink,
              line, studio_.shading().outline);
  // Where index 0 lies: a mark just outside the girdle on its side.
  const Vec2 zero = studio::PicturePoint(studio::ViewOf(shownRequest_.pose, studio_.gear()), geometry::Vec3d{1, 0, 0});
  if (const double along = std::hypot(zero.x, zero.y); along > 0.2) {
    const double k = d->radius * 1.03 / along;
    const ImVec2 at = m.To({zero.x * k, zero.y * k});
    const ImVec2 in = m.To({zero.x * k * 0.985, zero.y * k * 0.985});
    const float dx = at.x - in.x, dy = at.y - in.y, n = std::max(1e-3f, std::hypot(dx, dy));
    const float ux = dx / n, uy = dy / n, size = ImGui::GetFontSize() * 0.45f;
    dl->AddTriangleFilled({at.x - ux * size, at.y - uy * size},
                          {at.x + ux * size - uy * size * 0.7f, at.y + uy * size + ux * size * 0.7f},
                          {at.x + ux * size + uy * size * 0.7f, at.y + uy * size - ux * size * 0.7f},
                          IM_COL32(255, 200, 80, 255));
    const ImVec2 ts = ImGui::CalcTextSize("0");
    dl->AddText({at.x - uy * size * 2.4f - ts.x / 2, at.y + ux * size * 2.4f - ts.y / 2}, IM_COL32(255, 200, 80, 255),
                "0");
    Note("index0", at.x, at.y, 0, 0);
  }
  dl->PopClipRect();
  const ImU32 titleColour = IM_COL32(200, 200, 200, 255);
  dl->PushClipRect({r.x, viewY_}, {r.x + r.w, viewY_ + titleH_}, true);
  dl->AddText({r.x + 8, viewY_ + 0.3f * titleH_ / 1.6f}, titleColour, d->title.c_str());
  dl->PopClipRect();
  if (two) {
    const studio::LoadedDesign* p = studio_.pinned();
    const Rect q{r.x + r.w, r.y, r.w, r.h};
    const Mapping pm = MapRect(q.x, q.y, q.w, q.h, p->radius, shownZoom);
    dl->PushClipRect({q.x, q.y}, {q.x + q.w, q.y + q.h}, true);
    DrawPicture(dl, pinnedTexture_, {q.x, q.y}, {q.x + q.w, q.y + q.h}, shown_->pinned->picture, pm, 0, 0, line,
                studio_.shading().outline);
    dl->PopClipRect();
    dl->AddLine({q.x, viewY_}, {q.x, q.y + q.h}, IM_COL32(90, 90, 90, 255));
    dl->PushClipRect({q.x, viewY_}, {q.x + q.w, viewY_ + titleH_}, true);
    dl->AddText({q.x + 8, viewY_ + 0.3f * titleH_ / 1.6f}, titleColour, ("pinned: " + p->title).c_str());
    dl->PopClipRect();
  }
  // The legend on a dark card, each swatch framed so a dark one still shows.
  const auto& legend = shown_->frame.picture.legend;
  const float em = legendEm_, row = em * 1.3f;
  if (!legend.empty()) {
    const float lx = viewX_ + 4, ly = viewY_ + viewH_ - legendH_ + 4;
    dl->AddRectFilled({lx, ly}, {lx + legendW_ - 8, ly + legendH_ - 8}, IM_COL32(0, 0, 0, 170), 4.0f);
    Note("legend", lx, ly, legendW_ - 8, legendH_ - 8);
    float y = ly + 4;
    for (const studio::LegendEntry& e : legend) {
      dl->AddRectFilled({lx + 4, y + 2}, {lx + 4 + em, y + em}, Colour(e.colour));
      dl->AddRect({lx + 4, y + 2}, {lx + 4 + em, y + em}, IM_COL32(150, 150, 150, 255));
      dl->AddText(ImGui::GetFont(), em, {lx + 10 + em, y}, IM_COL32(220, 220, 220, 255), e.text.c_str());
      y += row;
    }
  }
  if (auto label = studio_.hoveredLabel(); label && over) {
    ImGui::BeginTooltip();
    ImGui::Text("facet %d, %s", label->number, label->tier.c_str());
    ImGui::Text("angle %.2f deg, index %.2f", label->angle, label->index);
    ImGui::EndTooltip();
  }
}

void StudioWindow::DesignPanel() {
  ImGui::SetNextItemWidth(-4.5f * ImGui::GetFontSize());
  const bool enter = ImGui::InputText("##folder", folderText_, sizeof folderText_,
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  if (ImGui::Button("Open") || enter) studio_.Open(folderText_);
  // A slider builds a new design; this frame's widgets keep reading the one
  // they were laid out from.
  const std::shared_ptr<const studio::LoadedDesign> keep = studio_.designShared();
  const studio::LoadedDesign* d = keep.get();
  // The list takes a third of the window's height, at least three rows.
  const float rows = std::max(3.0f, std::floor(ImGui::GetIO().DisplaySize.y / 3.0f /
                                               ImGui::GetTextLineHeightWithSpacing()));
  if (ImGui::BeginListBox("##designs", {-1, rows * ImGui::GetTextLineHeightWithSpacing()})) {
    for (std::size_t i = 0; i < studio_.entries().size(); ++i) {
      const studio::BrowserEntry& e = studio_.entries()[i];
      const bool selected = d && d->path == e.path;
      if (ImGui::Selectable(e.label.c_str(), selected)) studio_.Open(e.path);
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      Note("entry:" + e.label, a.x, a.y, b.x - a.x, b.y - a.y);
    }
    ImGui::EndListBox();
  }
  if (!d) return;
  ImGui::Separator();
  ImGui::TextWrapped("%s", d->title.c_str());
  ImGui::TextDisabled("%s", d->fileName.c_str());
  if (d->stone) {
    ImGui::Text("%d facets, gear %d", d->stone->FacetCount, d->stone->IndexGear);
  } else {
    ImGui::Text("%zu facets, gear %d (beyond a stone file)", d->lightStone->facets.size(), d->lightStone->gear);
  }
  if (d->fromAsc) {
    ImGui::Text("%zu tiers", d->design.tiers.size());
    if (d->design.refractiveIndex > 0.0) ImGui::Text("index in the file: %.4f", d->design.refractiveIndex);
  }
  // The warnings go below the tiers: a tuning that adds one must not move the
  // sliders under the user's pointer.
  auto warnings = [&] {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.8f, 0.3f, 1.0f));
    for (const std::string& w : d->warnings) ImGui::TextWrapped("%s", w.c_str());
    ImGui::PopStyleColor();
  };
  if (!d->fromAsc) {
    warnings();
    ImGui::TextDisabled("Tuning needs the design's .asc file.");
    return;
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Tiers (angle, distance)");
  ImGui::TextDisabled("drag; Alt finer, Shift faster; double-click to type");
  bool keepMeets = studio_.keepMeets();
  if (ImGui::Checkbox("Keep meets (later tiers follow)", &keepMeets)) studio_.SetKeepMeets(keepMeets);
  for (std::size_t i = 0; i < d->design.tiers.size(); ++i) {
    const design::Tier& t = d->design.tiers[i];
    ImGui::PushID(static_cast<int>(i));
    std::string name = t.names.empty() || t.names[0].empty() ? "tier " + std::to_string(i + 1) : t.names[0];
    // A hundredth of a degree a pixel (a thousandth with Alt): as fine as a
    // cutter sets an angle; a double click types the value.
    double angle = std::fabs(t.angle);
    const double lo = 0.0, hi = 90.0;
    const ImGuiSliderFlags keep = ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoRoundToFormat;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
    if (ImGui::DragScalar((name + "##a").c_str(), ImGuiDataType_Double, &angle, 0.01f, &lo, &hi,
                          t.pavilion ? "P %.6g" : "C %.6g", keep)) {
      studio_.SetTierAngle(static_cast<int>(i), angle);
    }
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    Note("tier-angle:" + std::to_string(i), a.x, a.y, b.x - a.x, b.y - a.y);
    ImGui::SameLine();
    double dist = std::fabs(t.distance);
    const double dlo = 0.05, dhi = 2.0;
    ImGui::SetNextItemWidth(-1);
    if (ImGui::DragScalar("##d", ImGuiDataType_Double, &dist, 0.0002f, &dlo, &dhi, "%.6g", keep)) {
      studio_.SetTierDistance(static_cast<int>(i), dist);
    }
    ImGui::PopID();
  }
  if (ImGui::Button("Save as .asc (Ctrl+S)")) {
    studio_.SaveAsc((std::filesystem::path(exportFolder_) /
                     (std::filesystem::path(d->fileName).stem().string() + "-tuned.asc"))
                        .string());
  }
  warnings();
}

void StudioWindow::LightPanel() {
  studio::Shading s = studio_.shading();
  const auto models = studio::AvailableModels();
  if (ImGui::BeginCombo("model", s.model.c_str())) {
    for (const std::string& m : models) {
      if (ImGui::Selectable(m.c_str(), m == s.model)) studio_.SetModel(m);
    }
    ImGui::EndCombo();
  }
  const models::Model* shown = models::Find(s.model);
  if (shown && shown->lamps && ImGui::BeginCombo("lamps", s.spots.c_str())) {
    for (std::string_view name : color::SpotPresetNames()) {
      if (ImGui::Selectable(std::string(name).c_str(), name == s.spots)) studio_.SetSpots(std::string(name));
    }
    ImGui::EndCombo();
  }
  const material::Material* chosen = material::Find(s.material);
  if (ImGui::BeginCombo("material", chosen ? std::string(chosen->name).c_str() : "free index")) {
    for (const material::Material& m : material::All()) {
      const std::string label = std::string(m.name) + "  " + Format("%.3f", m.nD);
      if (ImGui::Selectable(label.c_str(), &m == chosen)) studio_.SetMaterial(std::string(m.key));
    }
    ImGui::EndCombo();
  }
  double n = s.refractiveIndex;
  const double nlo = 1.3, nhi = 3.0;
  if (ImGui::SliderScalar("index", ImGuiDataType_Double, &n, &nlo, &nhi, "%.4f")) {
    studio_.SetRefractiveIndex(n);
  }
  double h = s.headShadow;
  // The slider keeps to its format's tenths: its top is the last one the model takes.
  const double hlo = 0.0, hhi = light::kHeadShadowBelowDegrees - 0.1;
  if (ImGui::SliderScalar("head shadow", ImGuiDataType_Double, &h, &hlo, &hhi, "%.1f deg")) {
    studio_.SetHeadShadow(h);
  }
  bool inPicture = s.shadowInPicture;
  if (ImGui::Checkbox("head shadow in the picture", &inPicture)) studio_.SetShadowInPicture(inPicture);
  bool outline = s.outline;
  if (ImGui::Checkbox("outline", &outline)) studio_.SetOutline(outline);
  ImGui::SameLine();
  ImGui::Checkbox("frame times (F2)", &showTimes_);

  ImGui::Separator();
  if (ImGui::Button(studio_.pinned() ? "Unpin (Ctrl+P)" : "Pin to compare (Ctrl+P)")) {
    studio_.pinned() ? studio_.Unpin() : studio_.Pin();
  }
  ImGui::SameLine();
  if (ImGui::Button("Export (Ctrl+E)")) studio_.Export(exportFolder_);
  ImGui::TextDisabled("to %s", exportFolder_.c_str());

  ImGui::Separator();
  if (shown_ && ImGui::BeginTable("figures", shown_->pinned ? 3 : 2,
                                  ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp)) {
    // Each column named by its design; the same file pinned and tuned still
    // reads as two.
    const std::string current = studio_.design() ? studio_.design()->fileName + (studio_.tuned() ? " (tuned)" : "") : "";
    const std::string pinnedName = studio_.pinned() ? studio_.pinned()->fileName + " (pinned)" : "pinned";
    ImGui::TableSetupColumn(shownRequest_.shading.preview ? "figure (preview)" : "figure");
    ImGui::TableSetupColumn(current.c_str());
    if (shown_->pinned) ImGui::TableSetupColumn(pinnedName.c_str());
    ImGui::TableHeadersRow();
    for (std::size_t i = 0; i < shown_->frame.figures.size(); ++i) {
      const studio::Figure& f = shown_->frame.figures[i];
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(f.label.c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(FigureText(f.value).c_str());
      if (shown_->pinned) {
        ImGui::TableNextColumn();
        if (i < shown_->pinned->figures.size()) {
          ImGui::TextUnformatted(FigureText(shown_->pinned->figures[i].value).c_str());
        }
      }
    }
    ImGui::EndTable();
  }
}

void StudioWindow::CurvesPlot() {
  auto colour = [](const std::string& key, int alpha = 255) {
    const color::Rgb8 c = color::FigureColour(key);
    return IM_COL32(c.r, c.g, c.b, alpha);
  };
  const float em = ImGui::GetFontSize();
  const studio::TiltCurves& curves = curves_.current;
  const studio::TiltCurves* pinned = curves_.pinned && studio_.pinned() ? &*curves_.pinned : nullptr;
  ImGui::BeginChild("curve controls", {std::min(15.0f * em, 0.4f * ImGui::GetContentRegionAvail().x), 0});
  studio::CurveRange r = studio_.curveRange();
  ImGui::SetNextItemWidth(9.0f * em);
  bool changed = ImGui::InputScalarN("tilts", ImGuiDataType_Double, &r.start, 2, nullptr, nullptr, "%.1f",
                                     ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SetNextItemWidth(9.0f * em);
  changed |= ImGui::InputScalar("step", ImGuiDataType_Double, &r.step, nullptr, nullptr, "%.2f",
                                ImGuiInputTextFlags_EnterReturnsTrue);
  if (changed) studio_.SetCurveRange(r);
  if (pinned) ImGui::TextDisabled("pinned: dotted");
  for (const studio::Figure& f : curves.figures) {
    bool on = studio_.FigureShown(f.key);
    ImGui::PushStyleColor(ImGuiCol_CheckMark, colour(f.key));
    ImGui::PushStyleColor(ImGuiCol_Text, colour(f.key));
    if (ImGui::Checkbox(f.label.c_str(), &on)) studio_.ShowFigure(f.key, on);
    ImGui::PopStyleColor(2);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    Note("figure-toggle:" + f.key, a.x, a.y, b.x - a.x, b.y - a.y);
  }
  ImGui::EndChild();
  ImGui::SameLine();
  const float w = std::max(4.0f * em, ImGui::GetContentRegionAvail().x);
  const float h = std::max(4.0f * em, ImGui::GetContentRegionAvail().y);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("curves", {w, h});
  const bool hovered = ImGui::IsItemHovered();
  Note("curves", p0.x, p0.y, w, h);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p0, {p0.x + w, p0.y + h}, IM_COL32(16, 16, 20, 255));
  const std::size_t n = curves.tilts.size();
  if (n < 2) {
    if (!hovered && onCurves_) studio_.LeaveCurves(), onCurves_ = false;
    return;
  }
  // Each unit in a band of its own, its axis labelled in that unit on the left.
  const studio::CurvePlan plan =
      studio::PlanCurves({&curves, pinned}, [&](const std::string& key) { return studio_.FigureShown(key); },
                         std::clamp(static_cast<int>(h / (3.0f * em)), 1, 4),
                         std::clamp(static_cast<int>(w / (3.5f * em)), 1, 8));
  const ImU32 grid = IM_COL32(60, 60, 66, 255), text = IM_COL32(150, 150, 150, 255);
  float axisW = 0.0f;
  for (const studio::CurveAxis& a : plan.axes) {
    for (const std::string& l : a.labels) axisW = std::max(axisW, ImGui::CalcTextSize(l.c_str()).x);
  }
  const float left = p0.x + axisW + 8, right = p0.x + w - 6;
  const float top = p0.y + 4, bottom = p0.y + h - 1.4f * em;
  const double t0 = plan.tilt.lo, t1 = plan.tilt.hi;
  auto X = [&](double t) { return left + static_cast<float>((t - t0) / (t1 - t0)) * (right - left); };
  for (std::size_t i = 0; i < plan.tilt.values.size(); ++i) {
    const float x = X(plan.tilt.values[i]);
    dl->AddLine({x, top}, {x, bottom}, grid);
    const std::string l = plan.tiltLabels[i] + "\u00b0";
    const float lw = ImGui::CalcTextSize(l.c_str()).x;
    dl->AddText({std::min(x - lw / 2, right - lw), bottom + 2}, text, l.c_str());
  }
  // The tilt axis named in the corner below the other axes' labels.
  dl->AddText({p0.x + 2, bottom + 2}, text, "tilt");
  const float gap = 0.5f * em;
  const float bands = static_cast<float>(std::max<std::size_t>(1, plan.axes.size()));
  const float bandH = (bottom - top + gap) / bands - gap;
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const studio::CurveAxis& axis = plan.axes[a];
    const float bt = top + static_cast<float>(a) * (bandH + gap), bb = bt + bandH;
    auto Y = [&](double v) { return static_cast<float>(studio::AxisY(axis, v, bt, bb)); };
    dl->AddRect({left, bt}, {right, bb}, grid);
    for (std::size_t i = 0; i < axis.ticks.values.size(); ++i) {
      const float y = Y(axis.ticks.values[i]);
      dl->AddLine({left, y}, {right, y}, grid);
      const std::string& l = axis.labels[i];
      const float ty = std::clamp(y - em / 2, bt - em / 2, bb - em / 2);
      dl->AddText({left - 4 - ImGui::CalcTextSize(l.c_str()).x, ty}, text, l.c_str());
    }
    dl->AddText({left + 4, bt + 1}, text, axis.unit.c_str());
    Note("curve-axis:" + std::to_string(a), left, bt, right - left, bb - bt);
    for (const std::string& key : axis.keys) {
      layout_ += "axis " + key + " " + Format("%.9g", axis.ticks.lo) + " " + Format("%.9g", axis.ticks.hi) + " " +
                 std::to_string(a) + " " + axis.unit + "\n";
    }
    for (const studio::TiltCurves* c : {&curves, pinned}) {
      if (!c) continue;
      for (std::size_t k = 0; k < c->figures.size() && k < c->values.size(); ++k) {
        const std::string& key = c->figures[k].key;
        if (std::find(axis.keys.begin(), axis.keys.end(), key) == axis.keys.end()) continue;
        std::vector<ImVec2> pts;
        for (std::size_t i = 0; i < c->values[k].size() && i < c->tilts.size(); ++i) {
          pts.push_back({X(c->tilts[i]), Y(c->values[k][i])});
        }
        if (c == pinned) {
          // Dotted: every other stretch between points.
          for (std::size_t i = 0; i + 1 < pts.size(); i += 2) dl->AddLine(pts[i], pts[i + 1], colour(key, 200), 1.5f);
        } else {
          dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), colour(key), 0, 2.0f);
          for (std::size_t i = 0; i < pts.size(); ++i) {
            Note("curve-value:" + key + "@" + Format("%g", c->tilts[i]), pts[i].x, pts[i].y, 0, 0);
          }
        }
      }
    }
  }
  // The current tilt, when it lies on the curves.
  const double tilt = studio_.pose().tilt;
  if (tilt >= t0 && tilt <= t1) {
    dl->AddLine({X(tilt), top}, {X(tilt), bottom}, IM_COL32(255, 255, 255, 120));
  }
  for (std::size_t i = 0; i < n; ++i) {
    Note("curve-point:" + Format("%g", curves.tilts[i]), X(curves.tilts[i]), p0.y, 0, h);
  }
  if (hovered) {
    const double t = t0 + (ImGui::GetIO().MousePos.x - left) / (right - left) * (t1 - t0);
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if (std::fabs(curves.tilts[i] - t) < std::fabs(curves.tilts[best] - t)) best = i;
    }
    studio_.HoverCurvePoint(curves, best);
    onCurves_ = true;
    ImGui::BeginTooltip();
    ImGui::Text("tilt %.2f deg", curves.tilts[best]);
    for (const studio::TiltCurves* c : {&curves, pinned}) {
      if (!c) continue;
      for (std::size_t k = 0; k < c->values.size(); ++k) {
        if (studio_.FigureShown(c->figures[k].key) && best < c->values[k].size()) {
          ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(colour(c->figures[k].key)), "%s%s: %s",
                             c->figures[k].label.c_str(), c == pinned ? " (pinned)" : "",
                             FigureText(c->values[k][best]).c_str());
        }
      }
    }
    ImGui::EndTooltip();
  } else if (onCurves_) {
    studio_.LeaveCurves();
    onCurves_ = false;
  }
}

void StudioWindow::StatusBar() {
  const studio::Pose& p = studio_.pose();
  ImGui::Text("tilt %.1f  index %.2f  zoom %.2f", p.tilt, p.turn, p.zoom);
  ImGui::SameLine();
  if (showTimes_) {
    ImGui::Text("| trace %.2f ms  raster %.2f ms  paint %.2f ms  present %.2f ms  frame %.2f ms  "
                "to first picture %.1f ms, whole %.1f ms",
                times_.trace, times_.raster, times_.paint, times_.present, times_.whole, times_.toFirst,
                times_.toWhole);
    ImGui::SameLine();
  }
  if (!studio_.message().empty()) {
    ImGui::TextColored(studio_.messageIsError() ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(0.7f, 0.9f, 0.7f, 1.0f),
                       "| %s", studio_.message().c_str());
    ImGui::SameLine();
  }
  ImGui::TextDisabled("| F1 help");
}

void StudioWindow::HelpOverlay() {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({io.DisplaySize.x / 2, io.DisplaySize.y / 2}, ImGuiCond_Always, {0.5f, 0.5f});
  ImGui::SetNextWindowBgAlpha(0.92f);
  if (ImGui::Begin("Help", &help_, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    static constexpr const char* kLines[][2] = {
        {"drag up / down", "tilt the stone"},
        {"drag left / right", "turn the stone"},
        {"wheel", "zoom"},
        {"up / down arrows", "tilt one degree"},
        {"left / right arrows", "step the index"},
        {"double click, Home", "face up at index 0, zoom 1"},
        {"point at a facet", "its number, tier, angle and index"},
        {"click a facet", "make it blink"},
        {"point at a tilt curve", "its values; the stone turns to that tilt"},
        {"drop a file", "open a design (.asc, .gem, .XYZ)"},
        {"Ctrl+P", "pin the design to compare"},
        {"Ctrl+E", "export picture, figures and curves"},
        {"Ctrl+S", "save the tuned design as .asc"},
        {"F2", "frame times"},
        {"F1, ?", "this help"},
        {"Ctrl+Q", "quit"},
    };
    if (ImGui::BeginTable("keys", 2)) {
      for (const auto& l : kLines) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(l[0]);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(l[1]);
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

}  // namespace studio_app
