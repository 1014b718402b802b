// facetlight-studio: a live, mouse-driven window for judging and tuning a
// design. facetlight-studio [FILE|FOLDER] [--export DIR]
#include <SDL.h>
#include <fcntl.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>
#include <string>

#include "core/command_line.h"
#include "sdl_imgui_renderer.h"
#include "studio/export.h"
#include "studio/studio.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The designs in the working folder, else those installed beside the program,
// else those of the source tree it was built from.
std::string DefaultFolder() {
  std::error_code ec;
  if (fs::is_directory("designs", ec)) return "designs";
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = (self.parent_path() / FACETLIGHT_INSTALLED_DESIGNS).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return FACETLIGHT_CATALOGUE;
}

// Lines "drop PATH" read from a named pipe become drop events, the same ones
// a file dropped on the window gives; a test driver without drag and drop
// uses it. "hold" keeps the window showing the frame it has while newer ones
// are made (as a slow trace would) until "release". A testing aid: whoever
// can write to the pipe drives the studio, so it is made here, afresh, for
// this user alone, and removed at the end; a name already taken is refused.
class ControlPipe {
 public:
  static constexpr std::size_t kLongestLine = 4096;
  static constexpr std::size_t kMostBytesAFrame = 64 * 1024;
  static constexpr int kMostLinesAFrame = 64;

  explicit ControlPipe(const std::string& path) {
    if (path.empty()) return;
    if (mkfifo(path.c_str(), 0600) != 0) {
      error_ = path + (errno == EEXIST ? ": already exists; the studio makes its control pipe itself, give a new name"
                                       : ": the control pipe cannot be made (" + std::string(std::strerror(errno)) + ")");
      return;
    }
    path_ = path;
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // What was opened must be the pipe just made, this user's, for no one else.
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid() || fchmod(fd_, 0600) != 0) {
      error_ = path + ": the control pipe was taken away or changed while it was made";
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      path_.clear();
      return;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // Our own writer end keeps the pipe open between the driver's writes.
    keep_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  }
  ~ControlPipe() {
    if (keep_ >= 0) close(keep_);
    if (fd_ >= 0) close(fd_);
    struct stat st {};
    if (!path_.empty() && lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) {
      unlink(path_.c_str());
    }
  }
  ControlPipe(const ControlPipe&) = delete;
  ControlPipe& operator=(const ControlPipe&) = delete;

  // Why the pipe could not be made; empty when it was (or none was asked for).
  const std::string& Error() const { return error_; }

  // Reads what has come, a bounded amount a frame, so a writer that never
  // stops cannot stall the window or grow it.
  void Poll(studio_app::StudioWindow& ui) {
    if (fd_ < 0) return;
    char buffer[4096];
    for (std::size_t got = 0; got < kMostBytesAFrame;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      for (ssize_t k = 0; k < n; ++k) Take(buffer[k]);
      if (lines_.size() >= static_cast<std::size_t>(kMostLinesAFrame)) break;
    }
    for (const std::string& line : lines_) Act(line, ui);
    lines_.clear();
  }

 private:
  void Take(char c) {
    if (c == '\n') {
      if (!skipping_) {
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        lines_.push_back(std::move(pending_));
      }
      pending_.clear();
      skipping_ = false;
    } else if (!skipping_) {
      pending_.push_back(c);
      if (pending_.size() > kLongestLine) {
        std::cerr << "facetlight-studio: a control line longer than " << kLongestLine << " bytes is skipped\n";
        pending_.clear();
        skipping_ = true;
      }
    }
  }

  static void Act(const std::string& line, studio_app::StudioWindow& ui) {
    if (line.rfind("drop ", 0) == 0) {
      SDL_Event e{};
      e.type = SDL_DROPFILE;
      e.drop.file = SDL_strdup(line.c_str() + 5);
      SDL_PushEvent(&e);
    } else if (line == "hold" || line == "release") {
      ui.HoldFrames(line == "hold");
    }
  }

  int fd_ = -1, keep_ = -1;
  std::string path_, error_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string pending_;
  bool skipping_ = false;
  std::vector<std::string> lines_;
};

float UiScale(SDL_Window* window) {
  if (const char* s = std::getenv("FACETLIGHT_STUDIO_SCALE")) {
    const float v = std::strtof(s, nullptr);
    if (v >= 0.5f && v <= 4.0f) return v;
  }
  float dpi = 0.0f;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr) == 0 && dpi > 0.0f) {
    return std::clamp(dpi / 96.0f, 1.0f, 3.0f);
  }
  return 1.0f;
}

void LoadFonts(float uiScale, float pixelRatio) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  const float px = 15.0f * uiScale * pixelRatio;
  // Rasterised at the screen's own pixel size, then shown at point size: sharp on high DPI.
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/TTF/DejaVuSans.ttf"}) {
    std::error_code ec;
    if (fs::exists(path, ec) && io.Fonts->AddFontFromFileTTF(path, px)) {
      io.FontGlobalScale = 1.0f / pixelRatio;
      return;
    }
  }
  ImFontConfig config;
  config.SizePixels = 13.0f * uiScale * pixelRatio;
  io.Fonts->AddFontDefault(&config);
  io.FontGlobalScale = 1.0f / pixelRatio;
}

struct StepTimes {
  double paint = 0.0, present = 0.0;
};

// Builds the interface and draws it: paint is the interface and the stone's
// draw lists, present is handing them to SDL and showing them.
StepTimes DrawFrame(studio_app::StudioWindow& ui, studio_app::ImGuiSdlRenderer& draw, SDL_Renderer* renderer) {
  const auto t1 = Clock::now();
  ImGui_ImplSDL2_NewFrame();
  ui.FeedPointer();
  ImGui::NewFrame();
  ui.Build();
  ImGui::Render();
  const auto t2 = Clock::now();
  SDL_SetRenderDrawColor(renderer, 24, 24, 28, 255);
  SDL_RenderClear(renderer);
  draw.Render(ImGui::GetDrawData());
  SDL_RenderPresent(renderer);
  const auto t3 = Clock::now();
  return {Ms(t1, t2), Ms(t2, t3)};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// For each .XYZ design of the folder: the pose whose trace takes longest on
// a grid of tilts and turns, then `frames` frames at that pose, each traced,
// painted and presented in the window; the medians and the slowest frame.
void Measure(studio::Studio& studio, studio_app::StudioWindow& ui, studio_app::ImGuiSdlRenderer& draw,
             SDL_Renderer* renderer, const std::string& model, int frames) {
  std::printf("%-14s %6s %6s %9s %10s %9s %11s %9s %9s\n", "design", "tilt", "index", "trace ms", "raster ms",
              "paint ms", "present ms", "frame ms", "worst ms");
  std::vector<std::string> paths;
  for (const studio::BrowserEntry& e : studio.entries()) {
    if (fs::path(e.path).extension() == ".XYZ") paths.push_back(e.path);
  }
  for (const std::string& path : paths) {
    if (!studio.Open(path)) continue;
    studio.SetModel(model);
    const int gear = studio.gear();
    studio::Pose worst{};
    double slowest = -1.0;
    for (double tilt = 0.0; tilt <= 85.0; tilt += 5.0) {
      for (int k = 0; k < 4; ++k) {
        const studio::Pose pose{tilt, gear / 32.0 * k, 1.0};
        const auto t0 = Clock::now();
        studio::RenderFrame(*studio.design(), pose, studio.shading());
        const double ms = Ms(t0, Clock::now());
        if (ms > slowest) {
          slowest = ms;
          worst = pose;
        }
      }
    }
    studio.SetPose(worst);
    std::vector<double> trace, raster, paint, present, whole;
    for (int i = 0; i < frames; ++i) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
      const auto t0 = Clock::now();
      studio_app::FrameResult r = studio_app::MakeFrame(ui.Request());
      trace.push_back(r.traceMs);
      raster.push_back(r.rasterMs);
      ui.ShowNow(std::move(r));
      const StepTimes st = DrawFrame(ui, draw, renderer);
      paint.push_back(st.paint);
      present.push_back(st.present);
      whole.push_back(Ms(t0, Clock::now()));
    }
    std::printf("%-14s %6.1f %6.2f %9.3f %10.3f %9.3f %11.3f %9.3f %9.3f\n", studio.design()->fileName.c_str(),
                worst.tilt, worst.turn, Median(trace), Median(raster), Median(paint), Median(present), Median(whole),
                *std::max_element(whole.begin(), whole.end()));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"facetlight-studio: judge and tune a gem design live"};
  std::string open = DefaultFolder();
  std::string exportFolder = "studio-export";
  std::string layoutFile, controlPipe, measureModel;
  int width = 1280, height = 800, frames = 60;
  app.add_option("design", open,
                 "a design file (.asc, .XYZ) or a folder of them (default: designs in the working folder, else the "
                 "designs installed with the program)");
  app.add_option("--export", exportFolder, "where Export and Save write")->capture_default_str();
  app.add_option("--width", width, "window width")->check(CLI::Range(320, 8192));
  app.add_option("--height", height, "window height")->check(CLI::Range(240, 8192));
  app.add_option("--layout", layoutFile, "keep the places of the controls and the state in this file (for test drivers)");
  app.add_option("--control", controlPipe,
                 "a testing aid: make a named pipe of this new name (for this user only, removed at the end) and read "
                 "'drop PATH', 'hold' and 'release' lines from it");
  std::string startModel, startMaterial;
  app.add_option("--model", startModel, "the lighting model to start with");
  app.add_option("--material", startMaterial, "the material to start with (a preset's name)");
  app.add_option("--measure", measureModel,
                 "measure the frame time of each .XYZ design of the folder at its slowest pose under this "
                 "model, print it and end");
  app.add_option("--frames", frames, "frames to measure a design by")->check(CLI::Range(1, 100000));
  app.set_version_flag("--version", std::string("facetlight-studio ") + FACETLIGHT_VERSION, "show the version and end");
  app.footer(core::kExitStatusHelp);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : core::kExitUsage;
  }
  std::optional<std::string> measure, model;
  for (auto [text, out] : {std::pair{&measureModel, &measure}, std::pair{&startModel, &model}}) {
    if (text->empty()) continue;
    if (studio::KnownModel(*text)) *out = *text;
    if (!*out) {
      std::cerr << "facetlight-studio: no lighting model called " << *text << "; there are";
      for (const std::string& m : studio::AvailableModels()) std::cerr << " " << m;
      std::cerr << "\n";
      return core::kExitUsage;
    }
  }

  studio::Studio studio(fs::is_directory(open) ? open : DefaultFolder());
  if (!fs::is_directory(open)) studio.Open(open);
  if (model) studio.SetModel(*model);
  if (!startMaterial.empty() && !studio.SetMaterial(startMaterial)) {
    std::cerr << "facetlight-studio: " << studio.message() << "\n";
    return core::kExitUsage;
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "facetlight-studio: cannot start the display: " << SDL_GetError() << "\n";
    return 1;
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_Window* window = SDL_CreateWindow("Facetlight Studio", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::cerr << "facetlight-studio: cannot open a window: " << SDL_GetError() << "\n";
    SDL_Quit();
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::cerr << "facetlight-studio: cannot draw in the window: " << SDL_GetError() << "\n";
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written behind the user's back
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  int winW = 0, outW = 0, dummy = 0;
  SDL_GetWindowSize(window, &winW, &dummy);
  SDL_GetRendererOutputSize(renderer, &outW, &dummy);
  const float pixelRatio = winW > 0 && outW > 0 ? static_cast<float>(outW) / winW : 1.0f;
  const float uiScale = UiScale(window);
  ImGui::GetStyle().ScaleAllSizes(uiScale);
  LoadFonts(uiScale, pixelRatio);
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  int code = 0;
  {
    studio_app::ImGuiSdlRenderer draw(renderer);
    if (!draw.CreateFontTexture()) {
      std::cerr << "facetlight-studio: cannot make the font texture: " << SDL_GetError() << "\n";
      code = 1;
    }
    studio_app::StudioWindow ui(studio, renderer, exportFolder, layoutFile);
    ControlPipe control(controlPipe);
    if (!control.Error().empty()) {
      std::cerr << "facetlight-studio: --control " << control.Error() << "\n";
      code = core::kExitFailure;
    }
    std::string title;
    if (measure && code == 0) Measure(studio, ui, draw, renderer, *measure, frames);
    int quiet = 0;  // frames drawn since the last change
    while (!measure && code == 0 && !ui.quit()) {
      const auto t0 = Clock::now();
      SDL_Event e;
      bool woke = false;
      // Idle without spinning; wake for input, for the worker and for a blink.
      if (!ui.Waiting() && SDL_WaitEventTimeout(&e, 30)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        ui.Event(e);
        woke = true;
      }
      while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        ui.Event(e);
        woke = true;
      }
      control.Poll(ui);
      // A frame where nothing changed is neither built nor presented; a few
      // are drawn after the last change, as ImGui settles hovers a frame late.
      if (woke || ui.Waiting() || ui.Animating()) quiet = 0;
      if (quiet++ >= 3) continue;
      const StepTimes st = DrawFrame(ui, draw, renderer);
      ui.SetTimes(st.paint, st.present, Ms(t0, Clock::now()));
      if (const std::string t = ui.Title(); t != title) {
        title = t;
        SDL_SetWindowTitle(window, title.c_str());
      }
      if (ui.Waiting()) SDL_Delay(1);
    }
  }
  studio::ReleaseDrawingCaches();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return code;
}
