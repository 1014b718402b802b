#include "view/view.h"

#include <cmath>

#include "core/rounding.h"
#include "platform/graphics.h"
#include "shell/prompt.h"
#include "shell/screen.h"
#include "stone/stone.h"

namespace view {

float ViewAngle = 0.0f;
float ViewIndex = 0.0f;
float ViewSinRot = 0.0f;
float ViewCosRot = 1.0f;
float ViewSinTilt = 0.0f;
float ViewCosTilt = 1.0f;

namespace {

constexpr double kDegreesPerRadian = 57.29578;
constexpr double kEdgeOn = 0.000001;

}  // namespace

bool ParseViewEntry(std::string line, float& angle, float& index) {
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  shell::TrimLeading(line);
  if (line.empty()) return false;
  const char side = line[0];
  line.erase(0, 1);
  const float a = shell::ParseNumber(line);
  const float i = shell::ParseNumber(line);
  if (side != 'C' && side != 'P') return false;
  if (!(a >= 0.0f && a <= 180.0f)) return false;
  if (!(i >= 0.0f && i <= static_cast<float>(stone::IndexGear))) return false;
  angle = side == 'P' ? static_cast<float>(180.0 - static_cast<double>(a)) : a;
  index = i;
  return true;
}

void EnterView(bool mustEnter) {
  float angle = 0.0f;
  float index = 0.0f;
  for (;;) {
    std::string line = shell::Ask("Enter C/P, Angle, Index of view -> ", true);
    shell::TrimLeading(line);
    if (line.empty()) {
      if (!mustEnter) {
        shell::DrawingViewport();
        return;
      }
      continue;
    }
    if (ParseViewEntry(line, angle, index)) break;
  }
  ShowView(angle, index);
}

void ShowView(float angle, float index) {
  ViewAngle = angle;
  ViewIndex = index;
  SetView(ViewIndex, ViewAngle);
  shell::DrawingViewport();
  platform::ClearViewPort();
  DrawOutline();
}

void SetView(float index, float angle) {
  const double step = 360.0 / static_cast<double>(stone::IndexGear);
  const float rot =
      static_cast<float>((step * static_cast<double>(index) + 90.0) / kDegreesPerRadian);
  const float tilt = static_cast<float>(static_cast<double>(angle) / kDegreesPerRadian);
  ViewCosRot = static_cast<float>(std::cos(static_cast<double>(rot)));
  ViewSinRot = static_cast<float>(std::sin(static_cast<double>(rot)));
  ViewCosTilt = static_cast<float>(std::cos(static_cast<double>(tilt)));
  ViewSinTilt = static_cast<float>(std::sin(static_cast<double>(tilt)));
}

bool FacetVisible(int facet) {
  const core::Vec3& n = stone::FacetNormal[facet];
  float d = static_cast<float>(
      (static_cast<double>(n.x) * ViewSinRot - static_cast<double>(n.y) * ViewCosRot) *
          ViewSinTilt +
      static_cast<double>(n.z) * ViewCosTilt);
  if (std::fabs(static_cast<double>(d)) < kEdgeOn) d = 0.0f;
  return d > 0.0f;
}

platform::PointType ProjectPoint(const core::Vec3& p) {
  const double x = p.x, y = p.y, z = p.z;
  const float h = static_cast<float>(-(x * ViewCosRot + y * ViewSinRot));
  const float u = static_cast<float>((-x * ViewSinRot + y * ViewCosRot) * ViewCosTilt +
                                     z * ViewSinTilt);
  const double sx = static_cast<double>(h) * shell::ScaleX + shell::CenterX;
  const double sy = -static_cast<double>(u) * shell::ScaleY + shell::CenterY;
  return platform::PointType{core::SaturateInt16(core::RoundHalfEven(sx)),
                             core::SaturateInt16(core::RoundHalfEven(sy))};
}

void WalkFacet(int facet, const std::function<void(platform::PointType point, bool move)>& visit) {
  const int first = stone::FacetEnd[facet - 1] + 1;
  const int last = stone::FacetEnd[facet];
  for (int k = first; k <= last; ++k) {
    const int v = stone::FacetVertexIndex[k];
    if (v == 0) continue;
    visit(ProjectPoint(stone::Vertex[v]), k == first);
  }
}

void DrawFacet(int facet) {
  WalkFacet(facet, [](platform::PointType s, bool move) {
    if (move) {
      platform::MoveTo(s.x, s.y);
    } else {
      platform::LineTo(s.x, s.y);
    }
  });
}

void DrawOutline() {
  shell::DrawingViewport();
  platform::SetColor(15);
  for (int f = 1; f <= stone::FacetCount; ++f) {
    if (FacetVisible(f)) DrawFacet(f);
  }
}

}  // namespace view
