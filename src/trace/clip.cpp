#include "trace/clip.h"

#include "trace/stats.h"

namespace trace {

ClipBuffer ClipIn{};
ClipBuffer ClipOut{};
std::int16_t ClipCount = 0;

namespace {

// Appends v to ClipOut, dropping it when it repeats the corner before it,
// and dropping the newest corner when it closes onto the first.
// Returns false when the buffer is full.
inline bool Append(const Vec3& v) {
  if (ClipCount >= kClipCapacity) return false;
  ++ClipCount;
  ClipOut[ClipCount] = v;
  if (ClipCount > 1 && Coincide(v, ClipOut[ClipCount - 1])) --ClipCount;
  if (ClipCount > 2 && Coincide(ClipOut[ClipCount], ClipOut[1])) --ClipCount;
  return true;
}

}  // namespace

bool ClipToFacet(int facetCount, int planeCount, const PlaneTable& planes) {
  ++Stats.clipCalls;
  int m = facetCount;
  if (m < 1 || m > kClipCapacity) return false;
  for (int i = 1; i <= planeCount; ++i) {
    const EdgePlane& plane = planes[i];
    ClipCount = 0;
    int p = m;
    float dp = SignedDistance(plane, ClipIn[p]);
    for (int j = 1; j <= m; ++j) {
      if (dp >= 0.0f && !Append(ClipIn[p])) return false;
      const float dj = SignedDistance(plane, ClipIn[j]);
      if (double{dp} * dj < 0.0) {
        const float t = static_cast<float>(double{dp} / (double{dp} - dj));
        const float u = static_cast<float>(1.0 - t);
        const Vec3& a = ClipIn[j];
        const Vec3& b = ClipIn[p];
        const Vec3 cut{static_cast<float>(double{a.x} * t + double{b.x} * u),
                       static_cast<float>(double{a.y} * t + double{b.y} * u),
                       static_cast<float>(double{a.z} * t + double{b.z} * u)};
        if (!Append(cut)) return false;
      }
      p = j;
      dp = dj;
    }
    if (ClipCount <= 2) return false;
    for (int k = 1; k <= ClipCount; ++k) ClipIn[k] = ClipOut[k];
    m = ClipCount;
  }
  return true;
}

}  // namespace trace
